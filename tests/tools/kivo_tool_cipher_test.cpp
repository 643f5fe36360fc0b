// Runs kivo-tool seal and open as a maintainer would.

#include "gateway/encryption_manager.h"
#include "support/process_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using kivo::EncryptionManager;

namespace {

using Run = kivo::test::ProcessRun;

// Every run inherits the test's environment and the 60000 ms timeout from ProcessOptions.
Run runTool(const QStringList& arguments) {
    return kivo::test::runProcess(QStringLiteral(KIVO_TOOL), arguments);
}

// A 64-digit hex key that mixes lower- and upper-case letters, so openAcceptsTheKeyInEitherCase
// can pass its lower-case form.
const QString kKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");

// Seals text in-process and returns it as Base64, the form open takes on its command line. A
// failed seal gives an empty string.
QString sealedText(const std::string& text, const QString& key = kKey) {
    const auto sealed = EncryptionManager::encrypt(text, key.toStdString());
    return sealed ? QByteArray(reinterpret_cast<const char*>(sealed->data()), qsizetype(sealed->size()))
                        .toBase64()
                  : QString();
}

// A failure is one line on stderr, naming the tool, and nothing on stdout.
void verifyOneLineError(const Run& run, int exitCode) {
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    // Exactly one newline in stderr means one line; on failure the stderr text is shown.
    QVERIFY2(run.err.startsWith("kivo-tool: ") && run.err.count('\n') == 1, run.err.constData());
}

} // namespace

class TestKivoToolCipher : public QObject {
    Q_OBJECT

private slots:
    // Values may contain '=' after the first one, non-ASCII text, or nothing at all. Each must
    // come back unchanged through EncryptionManager::decrypt, and through open with the key given
    // inline or by file.
    void sealWritesAPrivateKeyFileAndOpenableValues() {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath("app.key");
        const Run sealed =
            runTool({"seal", "backendKey=s3cr3t=with=equals", "--key-out", keyPath, "name=Zürich", "empty="});
        QCOMPARE(sealed.exitCode, 0);
        QVERIFY2(sealed.err.isEmpty(), sealed.err.constData());

        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(keyPath).constData(), &info), 0);
        // Only the owner may read and write the key file.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QFile keyFile(keyPath);
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        const QByteArray keyLine = keyFile.readAll();
        QVERIFY(keyLine.endsWith('\n'));
        const QByteArray key = keyLine.trimmed();
        QCOMPARE(key.size(), 64);
        // The key appears only in the file, never on stdout.
        QVERIFY(!sealed.out.contains(key));

        // One name=Base64 line per value, three here. Only the first '=' separates the two parts,
        // since names have none and Base64 padding may add more.
        const QList<QByteArray> lines = sealed.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const std::map<QByteArray, std::string> expected{
            {"backendKey", "s3cr3t=with=equals"}, {"name", "Zürich"}, {"empty", ""}};
        for (const QByteArray& line : lines) {
            const qsizetype equals = line.indexOf('=');
            const QByteArray name = line.left(equals);
            const QByteArray base64 = line.mid(equals + 1);
            QVERIFY2(expected.count(name), line.constData());
            QCOMPARE(EncryptionManager::decrypt(key.toStdString(), base64.toStdString()), expected.at(name));

            const Run opened = runTool({"open", "--key", key, base64});
            QCOMPARE(opened.exitCode, 0);
            QCOMPARE(opened.out, QByteArray::fromStdString(expected.at(name)) + '\n');
            QCOMPARE(runTool({"open", "--key-file", keyPath, base64}).out, opened.out);
        }
    }

    // An existing key file makes seal fail with exit code 2 and leaves the file's bytes as they
    // were.
    void sealNeverReplacesAKeyFile() {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath("app.key");
        QFile existing(keyPath);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old key\n");
        existing.close();

        verifyOneLineError(runTool({"seal", "a=b", "--key-out", keyPath}), 2);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("old key\n"));
    }

    // Exit code 2 marks a usage or key problem found before any decryption; 1 marks a value that a
    // well-formed key cannot open.
    void badArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        const QString value = sealedText("hello");
        QTest::newRow("seal without key file") << QStringList{"seal", "a=b"} << 2;
        QTest::newRow("seal, --key-out without file") << QStringList{"seal", "a=b", "--key-out"} << 2;
        // @DIR@ becomes a fresh temporary folder in badArguments, so each row starts without a key
        // file.
        QTest::newRow("seal without values") << QStringList{"seal", "--key-out", "@DIR@/k"} << 2;
        QTest::newRow("seal, no equals sign") << QStringList{"seal", "name", "--key-out", "@DIR@/k"} << 2;
        QTest::newRow("seal, empty name") << QStringList{"seal", "=v", "--key-out", "@DIR@/k"} << 2;
        QTest::newRow("seal, name twice") << QStringList{"seal", "a=1", "a=2", "--key-out", "@DIR@/k"} << 2;
        QTest::newRow("seal, unknown option")
            << QStringList{"seal", "--force", "a=1", "--key-out", "@DIR@/k"} << 2;
        QTest::newRow("seal, key file in missing folder")
            << QStringList{"seal", "a=1", "--key-out", "@DIR@/none/k"} << 2;

        QTest::newRow("open without key") << QStringList{"open", value} << 2;
        QTest::newRow("open without value") << QStringList{"open", "--key", kKey} << 2;
        QTest::newRow("open, two values") << QStringList{"open", "--key", kKey, value, value} << 2;
        QTest::newRow("open, short key") << QStringList{"open", "--key", kKey.left(63), value} << 2;
        QTest::newRow("open, non-hex key") << QStringList{"open", "--key", "x" + kKey.mid(1), value} << 2;
        QTest::newRow("open, unreadable key file")
            << QStringList{"open", "--key-file", "@DIR@/none", value} << 2;
        // A well-formed key of 64 '1' digits, other than the one that sealed the value.
        QTest::newRow("open, wrong key") << QStringList{"open", "--key", QString(64, '1'), value} << 1;
        QTest::newRow("open, not Base64") << QStringList{"open", "--key", kKey, "not base64!"} << 1;
        QTest::newRow("open, whitespace in Base64") << QStringList{"open", "--key", kKey, value + "\n"} << 1;
        QTest::newRow("open, too short") << QStringList{"open", "--key", kKey, "AAAA"} << 1;
    }

    void badArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        arguments.replaceInStrings("@DIR@", dir.path());
        verifyOneLineError(runTool(arguments), exitCode);
        // No failing seal may leave a key file behind.
        QVERIFY(!QFile::exists(dir.filePath("k")));
    }

    // The --key=VALUE form is accepted too, and the lower-cased key opens a value sealed with the
    // mixed-case kKey.
    void openAcceptsTheKeyInEitherCase() {
        const Run run = runTool({"open", "--key=" + kKey.toLower(), sealedText("ok")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("ok\n"));
    }
};

// Creates only a QCoreApplication, which is enough for QProcess to run the tool.
QTEST_GUILESS_MAIN(TestKivoToolCipher)
#include "kivo_tool_cipher_test.moc"
