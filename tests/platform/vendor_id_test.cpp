// The per-install identifier: its form, that it is made once per data directory and shared by processes,
// and the empty text (with its log line) when it cannot be kept.

#include "platform/data_directory.h"
#include "platform/vendor_id.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace kivo::platform;

// Test class for the per-install identifier; its slots run inside the override state that init and
// cleanup set up.
class VendorIdTest : public QObject {
    Q_OBJECT
    // Whatever data directory a test installs is taken back when it ends, passed or failed.
    std::optional<ScopedDataDirectory> m_dataDirectory;

private slots:
    // Qt Test calls init before every slot and cleanup after it, including once for each data row,
    // so each row starts from the directory override captured here.
    void init() { m_dataDirectory.emplace(dataDirectoryOverride()); }
    void cleanup() { m_dataDirectory.reset(); }
    // The pattern requires an upper-case version-4 UUID: 8-4-4-4-12 hex groups, the third group
    // starting with 4 and the fourth with 8, 9, A or B. The repeated call must return the same
    // text, so the value is kept rather than regenerated.
    void madeOnceAndKept() {
        QTemporaryDir a, b;
        setDataDirectory(a.path());
        const QString first = vendorID();
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"))
                    .match(first)
                    .hasMatch());
        QCOMPARE(vendorID(), first);

        // Another install (data directory) has its own; the first one is still there afterwards.
        setDataDirectory(b.path());
        const QString second = vendorID();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        // Returning to the first directory must give the first identifier back, showing that
        // creating one for b did not overwrite a's.
        setDataDirectory(a.path());
        QCOMPARE(vendorID(), first);
    }

    void damagedFileIsReplaced_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not an identifier\n");
    }
    // Pre-writes "device-identifier" in a fresh directory. 36 is the length of a hyphenated UUID
    // (32 hex digits and 4 hyphens). Rereading the file shows the replacement was written back to
    // disk, not only returned.
    void damagedFileIsReplaced() {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("device-identifier")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        setDataDirectory(dir.path());
        const QString id = vendorID();
        QCOMPARE(id.size(), 36);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), id.toLatin1());
    }

    // A lower-case identifier written by hand is read in its canonical form.
    void storedIdentifierIsCanonicalised() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("device-identifier")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("e621e1f8-c36c-495a-93fc-0c247a3e6e5f\n");
        file.close();
        setDataDirectory(dir.path());
        QCOMPARE(vendorID(), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    }

    // Starts four copies of this executable without waiting in between, all pointed at the same
    // empty directory through main's --print-id mode. A set of size one means every child printed
    // the same identifier even though they raced to create it.
    void processesStartingTogetherAgree() {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < 4; ++i) {
            auto child = std::make_unique<QProcess>();
            child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-id"), dir.path()});
            children.push_back(std::move(child));
        }
        QSet<QByteArray> ids;
        for (auto& child : children) {
            // Uses Qt's default 30-second timeout, so a child that hangs fails the test.
            QVERIFY(child->waitForFinished());
            QCOMPARE(child->exitCode(), 0);
            ids.insert(child->readAllStandardOutput().trimmed());
        }
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ids.begin()->size(), 36);
    }

    // The data directory is set to the path of an ordinary file, so nothing can be stored beneath
    // it.
    void emptyWhenItCannotBeKept() {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("file"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        setDataDirectory(blocked);
        // Every request asks; the line is written once per process.
        static int nilLines = 0;
        // The handler must be captureless to convert to a QtMessageHandler function pointer, which
        // is why the counter is static. It swallows every other message while installed.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                                                    const QString& message) {
            if (message == QStringLiteral("vendorID: identifierForVendor was nil — Kivo-Idfv sent as empty "
                                          "string"))
                ++nilLines;
        });
        for (int i = 0; i < 5; ++i)
            QCOMPARE(vendorID(), QString());
        // Restored before the check, so later output reaches the usual handler. A count of 1 after
        // five calls shows the line is written once per process.
        qInstallMessageHandler(previous);
        QCOMPARE(nilLines, 1);
    }
};

// With exactly two arguments, "--print-id" and a directory, main sets that directory, prints the
// identifier and a newline to stdout and exits 0 without running any tests; the child processes in
// processesStartingTogetherAgree use this mode. Any other command line runs the test class.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--print-id") == 0) {
        setDataDirectory(QString::fromLocal8Bit(argv[2]));
        std::printf("%s\n", qPrintable(vendorID()));
        return 0;
    }
    VendorIdTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "vendor_id_test.moc"
