// The SQLite defaults stores on a temporary data directory: value kinds, removal, persistence, stores
// that cannot be opened, use from several threads, and what a process killed mid-write leaves behind.

#include "platform/data_directory.h"
#include "platform/sqlite_defaults_store.h"
#include "support/full_disk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kivo::platform;

// Lets QTest data columns and QFETCH carry a DefaultsValue, and below an optional one, through
// QVariant.
Q_DECLARE_METATYPE(DefaultsValue)
Q_DECLARE_METATYPE(std::optional<DefaultsValue>)

namespace {

// The child side of the durability test: writes without end, reporting each write once set() returned.
int runWriteBurst(const QString& directory, const QString& suite, StoreSync sync) {
    // The parent passes its own temporary directory, so the child's suite file is the same file
    // the parent opens after the kill.
    setDataDirectory(directory);
    std::shared_ptr<DefaultsStore> store = openSuiteDefaults(suite, sync);
    // Exit code 3 means the store could not be opened. The parent only sees it as a writer that
    // stopped reporting.
    if (!store)
        return 3;
    // Never ends by itself. The loop runs until the parent kills the process.
    for (qint64 i = 0;; ++i) {
        // Large values span several pages, so a torn write would show as a damaged value.
        store->set(DefaultsValue(QByteArray(8192 + int(i % 512), char('a' + i % 26))),
                   QStringLiteral("k%1").arg(i));
        // Written after the k value, so a stored counter of n means k0 to kn were already set. For
        // example, i = 600 writes a value of 8192 + 600 % 512 = 8280 bytes of 'a' + 600 % 26 =
        // 'c'.
        store->set(DefaultsValue(i), QStringLiteral("counter"));
        // Printed only after both set() calls returned. It is flushed at once so the report
        // reaches the parent's pipe before a kill can land.
        std::printf("%lld\n", static_cast<long long>(i));
        std::fflush(stdout);
    }
}

// Values of different kinds never match, even where the content looks alike. For example, true and
// the integer 1 sit at different variant indices.
bool sameValue(const DefaultsValue& a, const DefaultsValue& b) {
    if (a.index() != b.index())
        return false;
    if (const double* x = std::get_if<double>(&a)) {
        // Safe because the index check above proved b also holds a double.
        const double y = std::get<double>(b);
        // NaN equals NaN here, and -0.0 must keep its sign.
        return (std::isnan(*x) && std::isnan(y)) || (*x == y && std::signbit(*x) == std::signbit(y));
    }
    // Every other kind is compared with the variant's own equality.
    return a == b;
}

// The child side of the other-process test: one write, then exit.
int runWriteOnce(const QString& filePath, const QString& key) {
    // Opens by file path rather than through the data directory, so the parent can name the exact
    // file its own store has open.
    auto store = SqliteDefaultsStore::open(filePath);
    if (!store)
        return 3;
    // The exit code stays 0 whatever set() returns. The parent learns of the write only through
    // the change it announces.
    store->set(DefaultsValue(QStringLiteral("from another process")), key);
    return 0;
}

} // namespace

// Needed for the StoreSync column of the kill test's data rows.
Q_DECLARE_METATYPE(StoreSync)

class DefaultsStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    // Points the data directory at the temporary directory for one test function or data row. It
    // is released in cleanup().
    std::unique_ptr<ScopedDataDirectory> m_dataDirectory;
    // Builds a path inside the current temporary directory. It is only valid after init() has run.
    QString path(const QString& name) const { return m_tmp->filePath(name); }
    // The single store file used by the tests that open a store by path.
    QString storePath() const { return path(QStringLiteral("store.sqlite")); }

private slots:
    // Runs before every test function and every data row, so each row starts from an empty
    // directory.
    void init() {
        // Replacing the old QTemporaryDir destroys it, which removes the previous row's directory
        // and files.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_dataDirectory = std::make_unique<ScopedDataDirectory>(m_tmp->path());
    }
    // Drops the data-directory override. The temporary directory itself lives until the next
    // init() replaces it.
    void cleanup() { m_dataDirectory.reset(); }

    // One row per edge of each kind: integer extremes, special doubles, empty, unusual and large
    // text and data.
    void valuesKeepTheirKind_data() {
        QTest::addColumn<DefaultsValue>("value");
        QTest::newRow("true") << DefaultsValue(true);
        QTest::newRow("false") << DefaultsValue(false);
        QTest::newRow("integer zero") << DefaultsValue(qint64(0));
        QTest::newRow("integer one") << DefaultsValue(qint64(1));
        QTest::newRow("integer min") << DefaultsValue(std::numeric_limits<qint64>::min());
        QTest::newRow("integer max") << DefaultsValue(std::numeric_limits<qint64>::max());
        QTest::newRow("double fraction") << DefaultsValue(0.1);
        QTest::newRow("double integral") << DefaultsValue(1.0);
        // -0.0 equals 0.0 under ==, so sameValue() also checks the sign bit.
        QTest::newRow("double negative zero") << DefaultsValue(-0.0);
        // The largest finite double. It must come back exactly, not rounded to infinity.
        QTest::newRow("double huge") << DefaultsValue(1.7976931348623157e308);
        // The smallest positive denormal double.
        QTest::newRow("double denormal") << DefaultsValue(4.9e-324);
        QTest::newRow("double infinity") << DefaultsValue(-std::numeric_limits<double>::infinity());
        // NaN never equals itself, which is why sameValue() treats two NaNs as equal.
        QTest::newRow("double nan") << DefaultsValue(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("text empty") << DefaultsValue(QString());
        QTest::newRow("text unicode") << DefaultsValue(QStringLiteral("Zürich 東京 ⚠️"));
        // An embedded NUL must not cut the text short. Its length is 3.
        QTest::newRow("text with NUL") << DefaultsValue(QString::fromUtf8("a\0b", 3));
        // Text made of digits must come back as text, not as a number.
        QTest::newRow("text that looks like a number") << DefaultsValue(QStringLiteral("42"));
        QTest::newRow("data empty") << DefaultsValue(QByteArray());
        QTest::newRow("data binary") << DefaultsValue(QByteArray("\x00\xff\x01null", 7));
        // 300000 bytes, far beyond one database page.
        QTest::newRow("data large") << DefaultsValue(QByteArray(300000, 'x'));
    }
    // Read back at once and after the store was closed and opened again.
    void valuesKeepTheirKind() {
        QFETCH(DefaultsValue, value);
        // The row's tag doubles as the key.
        const QString key = QString::fromUtf8(QTest::currentDataTag());
        {
            auto store = SqliteDefaultsStore::open(storePath());
            QVERIFY(store);
            store->set(value, key);
            const auto read = store->object(key);
            QVERIFY(read);
            QVERIFY(sameValue(*read, value));
        }
        auto reopened = SqliteDefaultsStore::open(storePath());
        QVERIFY(reopened);
        const auto read = reopened->object(key);
        QVERIFY(read);
        QVERIFY(sameValue(*read, value));
    }

    void overwriteRemoveAndKeys() {
        auto store = SqliteDefaultsStore::open(storePath());
        QVERIFY(store);
        // An absent key reads as an empty optional.
        QVERIFY(!store->object(QStringLiteral("missing")));

        store->set(DefaultsValue(qint64(5)), QStringLiteral("k"));
        // An overwrite may change the kind: the integer 5 becomes the text "five".
        store->set(DefaultsValue(QStringLiteral("five")), QStringLiteral("k"));
        QCOMPARE(store->object(QStringLiteral("k")), std::optional(DefaultsValue(QStringLiteral("five"))));

        // Setting nullopt removes the key.
        store->set(std::nullopt, QStringLiteral("k"));
        QVERIFY(!store->object(QStringLiteral("k")));
        // Removing an absent key must not fail or create anything.
        store->set(std::nullopt, QStringLiteral("never stored")); // removing nothing is fine
        QVERIFY(!store->object(QStringLiteral("never stored")));

        // Keys are data, never SQL; keys differing only in case are different keys.
        const QString hostile = QStringLiteral("x'); DROP TABLE defaults; --");
        // The key contains quotes and an SQL comment; it must be stored as plain text.
        store->set(DefaultsValue(true), hostile);
        store->set(DefaultsValue(false), QStringLiteral("K"));
        // The empty string is a valid key of its own.
        store->set(DefaultsValue(true), QStringLiteral(""));
        QCOMPARE(store->object(hostile), std::optional(DefaultsValue(true)));
        QCOMPARE(store->object(QStringLiteral("K")), std::optional(DefaultsValue(false)));
        // Writing "K" must not bring back "k", which was removed above.
        QVERIFY(!store->object(QStringLiteral("k")));
        QCOMPARE(store->object(QStringLiteral("")), std::optional(DefaultsValue(true)));

        // Releasing the only holder and reopening checks that the removal and the unusual keys
        // reached the file.
        store.reset();
        auto reopened = SqliteDefaultsStore::open(storePath());
        QVERIFY(!reopened->object(QStringLiteral("k")));
        QCOMPARE(reopened->object(hostile), std::optional(DefaultsValue(true)));
    }

    void storesLiveInTheDataDirectory() {
        // None of a/b/data exists yet, so opening a store must create the whole chain.
        const QString nested = path(QStringLiteral("a/b/data"));
        setDataDirectory(nested);
        auto standard = openStandardDefaults();
        auto weather = openSuiteDefaults(kWeatherDataSuite);
        auto location = openSuiteDefaults(kCurrentLocationSuite);
        QVERIFY(standard && weather && location);
        // The 0x7777 mask keeps every Qt permission flag. The created folder must carry the owner
        // and user bits only, with no group or other bits.
        QCOMPARE(QFileInfo(nested).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);
        // The standard store's file is preferences.sqlite. Each suite store's file is the suite
        // name plus ".sqlite".
        QVERIFY(QFile::exists(nested + QStringLiteral("/preferences.sqlite")));
        QVERIFY(QFile::exists(nested + QStringLiteral("/WeatherKivo.WeatherData.sqlite")));
        QVERIFY(QFile::exists(nested + QStringLiteral("/WeatherKivo.CurrentLocation.sqlite")));

        // Stores are separate, and a second opener shares the live instance.
        standard->set(DefaultsValue(true), QStringLiteral("key"));
        // A key written to the standard store is absent from a suite store, because they are
        // separate files.
        QVERIFY(!weather->object(QStringLiteral("key")));
        // While `standard` is still held, opening again yields the same object.
        QCOMPARE(openStandardDefaults().get(), standard.get());
    }

    // The stores hold the user's places and choices: owner-only whatever the umask, and a store whose files
    // were left readable by others is tightened when it is opened.
    void storeFilesAreOwnerOnly_data() {
        // One row where the store creates its files, one where loose files are already there.
        QTest::addColumn<bool>("existingFiles");
        QTest::newRow("created") << false;
        QTest::newRow("left readable by an earlier version") << true;
    }
    void storeFilesAreOwnerOnly() {
        QFETCH(bool, existingFiles);
        // The folder is deliberately 0755, readable by others, to provoke the warning expected
        // below.
        const QString directory = path(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(directory));
        QVERIFY(::chmod(QFile::encodeName(directory).constData(), 0755) == 0);
        setDataDirectory(directory);
        const QStringList stores{kStandardStoreFile, kWeatherDataSuite + ".sqlite",
                                 kCurrentLocationSuite + ".sqlite"};
        if (existingFiles) {
            // Creates each store with a "kept" value, then releases it.
            for (const QString& store : stores) {
                {
                    auto created = SqliteDefaultsStore::open(directory + '/' + store);
                    QVERIFY(created);
                    created->set(DefaultsValue(true), QStringLiteral("kept"));
                }
                // Opening in Append mode creates the -wal and -shm companions if they are missing.
                // Each file then gets mode 0666.
                for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                    QFile file(directory + '/' + store + suffix);
                    QVERIFY(file.open(QIODevice::Append));
                    QVERIFY(::chmod(QFile::encodeName(file.fileName()).constData(), 0666) == 0);
                }
            }
        }

        // With the umask at 0, nothing masks the modes of new files, so any 0600 found afterwards
        // comes from the store itself.
        const mode_t previous = ::umask(0);
        // Said once per process, on the first row.
        static bool said = false;
        // QTest fails a test if an ignored message never appears. Since the warning comes only
        // once per process, it is expected on the first row only.
        if (!std::exchange(said, true))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("data directory .* is readable by other users"));
        // All three stores are opened while the umask is 0.
        std::vector<std::shared_ptr<DefaultsStore>> open{openStandardDefaults(),
                                                         openSuiteDefaults(kWeatherDataSuite),
                                                         openSuiteDefaults(kCurrentLocationSuite)};
        for (const auto& store : open) {
            QVERIFY(store);
            // A write makes the store's files exist on disk before their modes are checked.
            store->set(DefaultsValue(qint64(7)), QStringLiteral("written"));
        }
        ::umask(previous);

        // The main file and both companions of every store must end up 0600.
        for (const QString& store : stores) {
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                const QByteArray file = QFile::encodeName(directory + '/' + store + suffix);
                struct stat info {};
                QVERIFY2(::stat(file.constData(), &info) == 0, file.constData());
                QVERIFY2((info.st_mode & 0777) == 0600, qPrintable(QStringLiteral("%1 has mode %2")
                                                                       .arg(QString::fromUtf8(file))
                                                                       .arg(info.st_mode & 0777, 0, 8)));
            }
        }
        // Tightening the modes must not lose what the files already held.
        if (existingFiles)
            QCOMPARE(open[0]->object(QStringLiteral("kept")), std::optional(DefaultsValue(true)));
        // The directory itself is the user's choice: it is reported, not changed.
        QCOMPARE(QFileInfo(directory).permissions() & QFile::ReadOther, QFile::ReadOther);
    }

    void environmentNamesTheDataDirectory() {
        // Clears any explicit directory, so the environment variable decides.
        setDataDirectory(std::nullopt);
        const QString fromEnvironment = path(QStringLiteral("env"));
        qputenv("KIVO_DATA_DIR", QFile::encodeName(fromEnvironment));
        QCOMPARE(dataDirectoryPath(), fromEnvironment);
        // An explicit directory wins over the environment variable.
        setDataDirectory(path(QStringLiteral("override")));
        QCOMPARE(dataDirectoryPath(), path(QStringLiteral("override")));
        // Unset so that later tests see no environment override.
        qunsetenv("KIVO_DATA_DIR");
    }

    void unopenableStoresYieldNone() {
        // The data directory's place is taken by a file.
        const QString blocked = path(QStringLiteral("blocked"));
        // A regular file now sits where the data folder should be.
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a directory");
        file.close();
        setDataDirectory(blocked);
        // An empty optional means the folder could not be made usable. Every opener that needs it
        // then fails too.
        QVERIFY(!ensureDataDirectory());
        QVERIFY(!openStandardDefaults());
        QVERIFY(!openSuiteDefaults(kWeatherDataSuite));

        // A file that is not a database is left alone, not overwritten.
        QVERIFY(!SqliteDefaultsStore::open(blocked));
        // The file's content is checked byte for byte after the failed open.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a directory"));

        // A directory where the database should be.
        QVERIFY(!SqliteDefaultsStore::open(m_tmp->path()));

        // Names that would leave the directory.
        setDataDirectory(m_tmp->path());
        // Store names holding "..", a path separator or a relative climb are refused.
        QVERIFY(!openDefaultsStoreFile(QStringLiteral("../escape.sqlite")));
        QVERIFY(!openDefaultsStoreFile(QStringLiteral("a/b.sqlite")));
        QVERIFY(!openSuiteDefaults(QStringLiteral("../../WeatherKivo")));
        // Nothing was created in the parent of the temporary directory.
        QVERIFY(!QFile::exists(path(QStringLiteral("../escape.sqlite"))));
    }

    // SQLite refuses a path through a symbolic link, so a data folder reached through one is used by its
    // real path: the stores open, and what they hold is there at the next launch.
    void dataFolderReachedThroughALink_data() {
        // Both rows end at real/data. In one the data folder itself is a link; in the other a
        // folder above it is.
        QTest::addColumn<QString>("linked");
        QTest::newRow("the folder is a link") << "link";
        QTest::newRow("a parent folder is a link") << "parent/data";
    }
    void dataFolderReachedThroughALink() {
        QFETCH(QString, linked);
        const QString real = path(QStringLiteral("real"));
        QVERIFY(QDir().mkpath(real + QStringLiteral("/data")));
        // For "link", tmp/link points at real/data. For "parent/data", tmp/parent points at real,
        // and the data directory is tmp/parent/data.
        const QString target = linked == "link" ? real + QStringLiteral("/data") : real;
        const QString link = path(linked == "link" ? QStringLiteral("link") : QStringLiteral("parent"));
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        setDataDirectory(path(linked));

        // The folder is reported by its canonical path, with no link left in it.
        QCOMPARE(ensureDataDirectory(),
                 std::optional(QFileInfo(real + QStringLiteral("/data")).canonicalFilePath()));
        {
            // The store is released at the end of the block, so the reopen below reads from the
            // file.
            auto store = openSuiteDefaults(QStringLiteral("Linked"));
            QVERIFY(store);
            store->set(DefaultsValue(QStringLiteral("kept")), QStringLiteral("k"));
        }
        // The file lies under the real folder.
        QVERIFY(QFile::exists(real + QStringLiteral("/data/Linked.sqlite")));
        auto reopened = openSuiteDefaults(QStringLiteral("Linked"));
        QVERIFY(reopened);
        QCOMPARE(reopened->object(QStringLiteral("k")), std::optional(DefaultsValue(QStringLiteral("kept"))));
    }

    // A store file that is itself a link could point at any file: it is refused with a message, and the
    // file it points at is left as it was.
    void storeFileThatIsALinkIsRefused() {
        // A file outside any store, made so that its content can be checked after the refused
        // open.
        const QString victim = path(QStringLiteral("victim"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        // The data directory set in init() is the temporary directory, so preferences.sqlite there
        // is the standard store's file.
        QCOMPARE(::symlink(QFile::encodeName(victim).constData(),
                           QFile::encodeName(path(QStringLiteral("preferences.sqlite"))).constData()),
                 0);
        // The warning must be emitted; ignoreMessage also keeps it out of the test output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("preferences.sqlite is a symbolic link"));
        // The link is refused rather than followed.
        QVERIFY(!openStandardDefaults());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine"));
    }

    // A data folder that cannot be used is named once, with the reason, however many stores ask for it.
    void unusableDataFolderIsNamedOnce_data() {
        // Each row gives a kind of unusable folder and the reason text its one message must
        // contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file") << "file"
                                << "it is not a folder";
        QTest::newRow("under a file") << "under-file"
                                      << "its parent folder cannot be created";
        QTest::newRow("read-only") << "read-only"
                                   << "it cannot be written";
    }
    void unusableDataFolderIsNamedOnce() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString folder = path(kind);
        // "file" makes the folder path a regular file. "under-file" uses a path below such a file,
        // so the parent cannot be created.
        if (kind == "file" || kind == "under-file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            if (kind == "under-file")
                folder += QStringLiteral("/data");
        } else {
            // Permission bits do not stop the superuser, so the read-only row would not fail
            // there.
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only folders");
            QVERIFY(QDir().mkpath(folder));
            // Mode 0500 lets the owner list the folder but not write into it.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        }
        setDataDirectory(folder);

        // Static because the handler is a lambda without captures, converted to a plain function
        // pointer. It is cleared for each row.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (qstrcmp(context.category, "kivo.datadir") == 0)
                    lines << message;
            });
        // Nine attempts through three different entry points must still yield a single message.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!openStandardDefaults());
            QVERIFY(!openSuiteDefaults(kWeatherDataSuite));
            QVERIFY(!ensureDataDirectory());
        }
        qInstallMessageHandler(previous);
        // The write bit is given back before the comparisons, because a failing QCOMPARE returns
        // from the function.
        if (kind == "read-only")
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        QCOMPARE(lines.size(), 1);
        // The message names the folder itself and the row's reason.
        QVERIFY2(lines[0].contains(folder) && lines[0].contains(reason), qPrintable(lines[0]));
    }

    void rowsNotWrittenByTheStoreReadAsAbsent() {
        {
            // Opening once creates the file and its table, which the shell's insert needs.
            auto store = SqliteDefaultsStore::open(storePath());
            QVERIFY(store);
        }
        QProcess sqlite;
        // Three rows are inserted behind the store's back, each pairing a key with second and
        // third column values the store itself did not write.
        sqlite.start(QStringLiteral("sqlite3"),
                     {storePath(), QStringLiteral("INSERT INTO defaults VALUES ('kind', 9, 1), "
                                                  "('bool as text', 0, 'yes'), ('int as real', 1, 2.5)")});
        // Any failure to run, or a non-zero exit of the shell, skips rather than fails the test.
        if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
            QSKIP("the sqlite3 shell is not available");
        // The first instance was released, so this open reads the inserted rows from the file.
        auto store = SqliteDefaultsStore::open(storePath());
        // Each such row must read as absent rather than as some value.
        QVERIFY(!store->object(QStringLiteral("kind")));
        QVERIFY(!store->object(QStringLiteral("bool as text")));
        QVERIFY(!store->object(QStringLiteral("int as real")));
    }

    void safeFromManyThreads() {
        auto store = openStandardDefaults();
        QVERIFY(store);
        // Four threads of 150 rounds give 600 distinct keys and 600 overwrites of one shared key.
        constexpr int threads = 4, writes = 150;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // Each thread holds its own copy of the shared_ptr, so the store outlives every
            // worker.
            workers.emplace_back([store, t] {
                for (int i = 0; i < writes; ++i) {
                    const QString key = QStringLiteral("t%1-%2").arg(t).arg(i);
                    store->set(DefaultsValue(qint64(i)), key);
                    store->set(DefaultsValue(QStringLiteral("shared %1").arg(t)), QStringLiteral("shared"));
                    (void)store->object(QStringLiteral("shared"));
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        // Every distinct key written by any thread must be readable with its own value.
        for (int t = 0; t < threads; ++t)
            for (int i = 0; i < writes; ++i)
                QCOMPARE(store->object(QStringLiteral("t%1-%2").arg(t).arg(i)),
                         std::optional(DefaultsValue(qint64(i))));
        // The shared key holds one of the writers' texts; which one depends on the threads' order.
        QVERIFY(std::holds_alternative<QString>(*store->object(QStringLiteral("shared"))));
    }

    void killedWriterLosesNothingCommitted_data() {
        QTest::addColumn<QString>("suite");
        QTest::addColumn<StoreSync>("sync");
        // One row uses full sync on a suite of its own; the other uses normal sync on the weather
        // cache suite.
        QTest::newRow("full sync") << QStringLiteral("Burst") << StoreSync::full;
        QTest::newRow("normal sync, as the caches") << kWeatherDataSuite << StoreSync::normal;
    }
    // A writer killed with SIGKILL in the middle of a burst: every write it reported stays readable and
    // whole, and the store still opens and takes writes.
    void killedWriterLosesNothingCommitted() {
        QFETCH(QString, suite);
        QFETCH(StoreSync, sync);
        QProcess child;
        // The child's stderr shows in the test output, while its stdout carries the reports.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs this same executable; main() sees --write-burst and runs runWriteBurst() instead of
        // the tests.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--write-burst"), m_tmp->path(), suite,
                     sync == StoreSync::full ? QStringLiteral("full") : QStringLiteral("normal")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // Reads until at least 300 reports have arrived. Each read waits up to 30 seconds.
        while (output.count('\n') < 300) {
            QVERIFY2(child.waitForReadyRead(30000), "the writer stopped reporting");
            output += child.readAllStandardOutput();
        }
        // kill() sends SIGKILL, so the child gets no chance to finish a write or close the store.
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Picks up reports still in the pipe after the kill.
        output += child.readAllStandardOutput();

        const QList<QByteArray> lines = output.trimmed().split('\n');
        const qint64 lastReported = lines.last().toLongLong();
        // 300 lines are reports 0 to 299, so the last one is at least 299.
        QVERIFY(lastReported >= 299);

        // The data directory from init() is the one the child was given, so this opens the file
        // the child wrote.
        auto store = openSuiteDefaults(suite);
        QVERIFY(store);
        const auto counter = store->object(QStringLiteral("counter"));
        QVERIFY(counter && std::holds_alternative<qint64>(*counter));
        // The writer may have committed one more pair than it managed to report.
        const qint64 lastCommitted = std::get<qint64>(*counter);
        // The child may have set the next counter before it could print it. For example, a last
        // report of 450 allows a counter of 450 or 451.
        QVERIFY(lastCommitted >= lastReported && lastCommitted <= lastReported + 1);
        // Every value up to the committed counter must be present with its exact length and
        // letter.
        for (qint64 i = 0; i <= lastCommitted; ++i) {
            const auto value = store->object(QStringLiteral("k%1").arg(i));
            QVERIFY2(value, qPrintable(QStringLiteral("k%1 is missing").arg(i)));
            QCOMPARE(std::get<QByteArray>(*value), QByteArray(8192 + int(i % 512), char('a' + i % 26)));
        }
        // The store left by the killed writer still takes writes.
        store->set(DefaultsValue(true), QStringLiteral("after"));
        QCOMPARE(store->object(QStringLiteral("after")), std::optional(DefaultsValue(true)));
    }

    // Reads come from memory: a change announces its key once, and a value read back is the one written.
    void changesAreAnnounced() {
        auto store = SqliteDefaultsStore::open(storePath());
        QVERIFY(store);
        QSignalSpy spy(store.get(), &DefaultsStore::changed);
        // The first write changes "a" and is announced.
        store->set(DefaultsValue(qint64(1)), QStringLiteral("a"));
        // The same value again announces nothing.
        store->set(DefaultsValue(qint64(1)), QStringLiteral("a"));
        // true replaces the integer 1, a change of kind, and is announced.
        store->set(DefaultsValue(true), QStringLiteral("a")); // same number, other kind
        // Removing a present key is announced; removing it again below is not. The count is 3.
        store->set(std::nullopt, QStringLiteral("a"));
        store->set(std::nullopt, QStringLiteral("a"));
        QCOMPARE(spy.count(), 3);
        for (const auto& arguments : spy)
            QCOMPARE(arguments.at(0).toString(), QStringLiteral("a"));

        // The in-memory store keeps the same rule: two changes, one repeat.
        MemoryDefaultsStore memory;
        QSignalSpy memorySpy(&memory, &DefaultsStore::changed);
        memory.set(DefaultsValue(QStringLiteral("x")), QStringLiteral("b"));
        memory.set(DefaultsValue(QStringLiteral("x")), QStringLiteral("b"));
        memory.set(std::nullopt, QStringLiteral("b"));
        QCOMPARE(memorySpy.count(), 2);
    }

    // On a full disk a write says it failed, and the store goes on holding, announcing and keeping on file
    // what it held before; once there is room again a write succeeds.
    void aWriteThatFailsSaysSoAndChangesNothing_data() {
        QTest::addColumn<std::optional<DefaultsValue>>("value");
        // A full disk must block both a new value and a removal.
        QTest::newRow("new value") << std::optional(DefaultsValue(false));
        QTest::newRow("removal") << std::optional<DefaultsValue>();
    }
    void aWriteThatFailsSaysSoAndChangesNothing() {
        QFETCH(std::optional<DefaultsValue>, value);
        const QString key = QStringLiteral("temperatureUnitIsMetric");
        auto store = SqliteDefaultsStore::open(storePath());
        QVERIFY(store);
        // The value in place before the disk fills. The spy starts after it.
        QVERIFY(store->set(DefaultsValue(true), key));
        QSignalSpy changes(store.get(), &DefaultsStore::changed);
        {
            // The disk stays full for the lifetime of `full`, that is, until the end of this
            // block.
            kivo::test::FullDisk full(storePath());
            QVERIFY(full.ok());
            // set() returns false when the write could not be made.
            QVERIFY(!store->set(value, key));
            // A write to a new key fails the same way.
            QVERIFY(!store->set(DefaultsValue(qint64(7)), QStringLiteral("another key")));
        }
        // After the failure the store still holds the old value in memory, and nothing was
        // announced.
        QCOMPARE(store->object(key), std::optional(DefaultsValue(true)));
        QVERIFY(!store->object(QStringLiteral("another key")));
        QCOMPARE(changes.count(), 0);

        // With room again, the same write succeeds and is announced once.
        QVERIFY(store->set(value, key));
        QCOMPARE(store->object(key), value);
        QCOMPARE(changes.count(), 1);
        store.reset();
        // The reopened file holds the new value. In the removal row that means the key is absent.
        QCOMPARE(SqliteDefaultsStore::open(storePath())->object(key), value);
    }

    // Two openers of one file in a process share one store, so neither reads a stale copy.
    void twoOpenersOfOneFileShareTheStore() {
        auto first = SqliteDefaultsStore::open(storePath());
        // "/./" spells the same file differently, yet the same instance is returned.
        auto second = SqliteDefaultsStore::open(m_tmp->path() + QStringLiteral("/./store.sqlite"));
        QVERIFY(first && second);
        QCOMPARE(first.get(), second.get());
        first->set(DefaultsValue(qint64(7)), QStringLiteral("k"));
        // A write through one opener is seen at once through the other.
        QCOMPARE(second->object(QStringLiteral("k")), std::optional(DefaultsValue(qint64(7))));
    }

    // Another process writing the same file: the open store takes the value in and announces it.
    void writesOfAnotherProcessArrive() {
        auto store = SqliteDefaultsStore::open(storePath());
        QVERIFY(store);
        store->set(DefaultsValue(QStringLiteral("before")), QStringLiteral("shared"));
        QSignalSpy spy(store.get(), &DefaultsStore::changed);
        // QProcess::execute blocks until the child exits and returns its exit code, which must be
        // 0.
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--write-once"), storePath(), QStringLiteral("shared")}),
                 0);
        // spy.wait() runs the event loop for up to 10 seconds, giving the open store its chance to
        // notice the other process's write.
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("shared"));
        // The store's value is now the other process's, not "before".
        QCOMPARE(store->object(QStringLiteral("shared")),
                 std::optional(DefaultsValue(QStringLiteral("from another process"))));
    }
};

int main(int argc, char** argv) {
    // The application object exists in every mode, child or test run.
    QCoreApplication app(argc, argv);
    // Exactly four arguments after the program name select the burst writer. It exits only when
    // killed.
    if (argc == 5 && qstrcmp(argv[1], "--write-burst") == 0)
        return runWriteBurst(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             qstrcmp(argv[4], "full") == 0 ? StoreSync::full : StoreSync::normal);
    // Three arguments after the program name select the single write.
    if (argc == 4 && qstrcmp(argv[1], "--write-once") == 0)
        return runWriteOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    DefaultsStoreTest test;
    // Any other command line runs the tests, with QTest reading its options from argv.
    return QTest::qExec(&test, argc, argv);
}

#include "defaults_store_test.moc"
