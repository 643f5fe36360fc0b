// The analytics client stand-in on a temporary directory: nothing is written until collection is
// enabled, every call is still announced, one JSON line per call with the injected time, value kinds as
// JSON, owner-only file mode, the data-directory default and calls from several threads.

#include "platform/analytics_client.h"
#include "platform/data_directory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kivo::platform;

// Each test gets a fresh temporary directory from init, and the client's clock is a lambda that
// reads m_now at each call, so a test can move time forward between calls and know the exact time
// on every line.
class AnalyticsClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Set in init with milliseconds and in UTC, so the log's time text must carry three fractional
    // digits and end in Z.
    QDateTime m_now;
    QString logPath() const { return m_dir->filePath(QStringLiteral("analytics.jsonl")); }
    std::unique_ptr<AnalyticsClient> makeClient() {
        return std::make_unique<AnalyticsClient>(logPath(), [this] { return m_now; });
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_now = QDateTime(QDate(2026, 12, 13), QTime(20, 49, 16, 123), Qt::UTC);
    }

    void nothingIsWrittenUntilConsentButEveryCallIsAnnounced() {
        auto client = makeClient();
        QSignalSpy sent(client.get(), &AnalyticsClient::sent);
        QVERIFY(!client->isAnalyticsCollectionEnabled());
        // With collection off, both calls still announce a record but create no file at all, not
        // even an empty one.
        client->logEvent(QStringLiteral("Home_Start"), std::nullopt);
        client->setUserProperty(QStringLiteral("yes"), QStringLiteral("consent"));
        QVERIFY(!QFile::exists(logPath()));
        QCOMPARE(sent.size(), 2);
        const auto first = sent.at(0).at(0).value<AnalyticsRecord>();
        QCOMPARE(first.name, QStringLiteral("Home_Start"));
        QCOMPARE(first.time, m_now);

        // Only the event between enabling and disabling reaches the file, while the spy counts all
        // four calls; switching collection itself announces nothing.
        client->setAnalyticsCollectionEnabled(true);
        client->logEvent(QStringLiteral("Home_End"), std::nullopt);
        client->setAnalyticsCollectionEnabled(false);
        client->logEvent(QStringLiteral("Home_Tap_Swipe"), std::nullopt);
        const QList<QJsonObject> lines = readAnalyticsLog(logPath());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value("name").toString(), QStringLiteral("Home_End"));
        QCOMPARE(sent.size(), 4);
    }

    void oneLinePerCall() {
        auto client = makeClient();
        client->setAnalyticsCollectionEnabled(true);
        client->logEvent(QStringLiteral("Home_Start"), std::nullopt);
        // 20:49:16.123 plus 1500 ms gives 20:49:17.623, the time on every later line.
        m_now = m_now.addMSecs(1500);
        // An empty map is written as "parameters":{} while a missing map leaves the key out, as
        // raw[0] and raw[5] show.
        client->logEvent(QStringLiteral("Empty"), QVariantMap{});
        client->setUserProperty(QStringLiteral("true"), QStringLiteral("likes_rain"));
        // A missing value is written as null, unlike missing parameters, which are left out
        // entirely.
        client->setUserProperty(std::nullopt, QStringLiteral("likes_rain"));
        client->setDefaultEventParameters(QVariantMap{{QStringLiteral("app"), QStringLiteral("kivo")}});
        client->setDefaultEventParameters(std::nullopt);
        client->setUserId(QStringLiteral("user-1"));

        QFile file(logPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> raw = file.readAll().split('\n');
        // Seven calls each end their line with a line break, so splitting gives seven lines and
        // one empty piece.
        QCOMPARE(raw.size(), 8); // seven lines and the empty rest after the last line break
        QVERIFY(raw.last().isEmpty());
        // Comparing raw bytes fixes the compact form and the key order (kind, name, parameters,
        // time, value) rather than only the parsed content.
        QCOMPARE(raw[0],
                 QByteArray(R"({"kind":"event","name":"Home_Start","time":"2026-12-13T20:49:16.123Z"})"));
        QCOMPARE(raw[1],
                 QByteArray(
                     R"({"kind":"event","name":"Empty","parameters":{},"time":"2026-12-13T20:49:17.623Z"})"));
        QCOMPARE(
            raw[2],
            QByteArray(
                R"({"kind":"userProperty","name":"likes_rain","time":"2026-12-13T20:49:17.623Z","value":"true"})"));
        QCOMPARE(
            raw[3],
            QByteArray(
                R"({"kind":"userProperty","name":"likes_rain","time":"2026-12-13T20:49:17.623Z","value":null})"));
        QCOMPARE(
            raw[4],
            QByteArray(
                R"({"kind":"defaultParameters","parameters":{"app":"kivo"},"time":"2026-12-13T20:49:17.623Z"})"));
        QCOMPARE(raw[5], QByteArray(R"({"kind":"defaultParameters","time":"2026-12-13T20:49:17.623Z"})"));
        QCOMPARE(raw[6],
                 QByteArray(R"({"kind":"userId","time":"2026-12-13T20:49:17.623Z","value":"user-1"})"));

        // The permission bits, masked with 0777, must be exactly 0600: read and write for the
        // owner, nothing for group or others.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    void parameterKinds() {
        auto client = makeClient();
        client->setAnalyticsCollectionEnabled(true);
        const QUuid uuid = QUuid::fromString(QStringLiteral("{6f1c2a4e-3b5d-4c7a-9e8f-0a1b2c3d4e5f}"));
        client->logEvent(QStringLiteral("Kinds"),
                         QVariantMap{
                             {QStringLiteral("text"), QStringLiteral("Lisbon \"old\" town")},
                             {QStringLiteral("integer"), qint64(9007199254740993)},
                             {QStringLiteral("double"), 0.1},
                             {QStringLiteral("float"), 1.5f},
                             {QStringLiteral("bool"), false},
                             {QStringLiteral("date"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)},
                             {QStringLiteral("array"), QVariantList{1, QStringLiteral("two")}},
                             {QStringLiteral("uuid"), uuid},
                             {QStringLiteral("infinite"), qInf()},
                         });
        // QList::value returns an empty object when there is no line, so a missing line fails the
        // comparisons below instead of crashing.
        const QJsonObject parameters = readAnalyticsLog(logPath()).value(0).value("parameters").toObject();
        QCOMPARE(parameters.value("text").toString(), QStringLiteral("Lisbon \"old\" town"));
        QCOMPARE(parameters.value("integer").toInteger(), qint64(9007199254740993));
        QCOMPARE(parameters.value("double").toDouble(), 0.1);
        QCOMPARE(parameters.value("float").toDouble(), 1.5);
        QCOMPARE(parameters.value("bool"), QJsonValue(false));
        // A date value becomes ISO text with milliseconds and a Z suffix, the same form as the
        // line's own time.
        QCOMPARE(parameters.value("date").toString(), QStringLiteral("2026-01-02T03:04:05.000Z"));
        QCOMPARE(parameters.value("array").toArray(), (QJsonArray{1, QStringLiteral("two")}));
        // The uuid is written upper-case and without braces, whatever form it was parsed from.
        QCOMPARE(parameters.value("uuid").toString(), QStringLiteral("6F1C2A4E-3B5D-4C7A-9E8F-0A1B2C3D4E5F"));
        // Infinity has no JSON number form, so it is written as the text "inf".
        QCOMPARE(parameters.value("infinite").toString(), QStringLiteral("inf"));
    }

    void defaultFileIsInTheDataDirectory() {
        const ScopedDataDirectory directory(m_dir->filePath(QStringLiteral("data")));
        // An empty path makes the client use analytics.jsonl inside the data directory that
        // ScopedDataDirectory sets for this scope.
        AnalyticsClient client({}, [this] { return m_now; });
        QCOMPARE(client.logFile(), m_dir->filePath(QStringLiteral("data/analytics.jsonl")));
        client.setAnalyticsCollectionEnabled(true);
        client.logEvent(QStringLiteral("Home_Start"), std::nullopt);
        QCOMPARE(readAnalyticsLog(client.logFile()).size(), 1);
    }

    void unwritableLogDoesNotStopAnnouncing() {
        // The parent folder does not exist, so every append fails while the client is otherwise
        // usable.
        AnalyticsClient client(m_dir->filePath(QStringLiteral("missing/analytics.jsonl")));
        QSignalSpy sent(&client, &AnalyticsClient::sent);
        client.setAnalyticsCollectionEnabled(true);
        // The warning is expected for the first failed append; both calls are still announced even
        // though nothing reaches the file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot append to the analytics log"));
        client.logEvent(QStringLiteral("A"), std::nullopt);
        client.logEvent(QStringLiteral("B"), std::nullopt); // warned once only
        QCOMPARE(sent.size(), 2);
    }

    // In a data folder another user can write, the log's name may be a link to one of the user's own
    // files or a pipe nobody reads: nothing is appended through it, and logging never waits.
    void logIsNeverALinkOrAPipe_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file of the user") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("pipe without a reader") << "pipe";
    }
    void logIsNeverALinkOrAPipe() {
        QFETCH(QString, kind);
        // Only the link row creates this file; the dangling row's link points at a path that never
        // exists.
        const QString victim = m_dir->filePath(QStringLiteral("victim"));
        const QByteArray log = QFile::encodeName(logPath());
        if (kind == "link") {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine\n");
            file.close();
        }
        // The log's name is occupied before the client exists, by a pipe or by a symbolic link to
        // victim.
        if (kind == "pipe")
            QCOMPARE(::mkfifo(log.constData(), 0600), 0);
        else
            QCOMPARE(::symlink(QFile::encodeName(victim).constData(), log.constData()), 0);

        auto client = makeClient();
        QSignalSpy sent(client.get(), &AnalyticsClient::sent);
        client->setAnalyticsCollectionEnabled(true);
        // An open for writing that waited for a pipe reader would hang here; the test expects a
        // warning instead and the announcement regardless.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot append to the analytics log"));
        client->logEvent(QStringLiteral("Home_Start"), std::nullopt);
        QCOMPARE(sent.size(), 1);
        // For a link to a file, the file's content must be unchanged; for the other rows,
        // following the link must not have created victim.
        if (kind == "link") {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("mine\n"));
        } else {
            QVERIFY(!QFileInfo(victim).exists());
        }
    }

    void callsFromSeveralThreadsKeepWholeLines() {
        auto client = makeClient();
        client->setAnalyticsCollectionEnabled(true);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // client is captured by reference, which holds because every thread is joined below
            // before it goes out of scope.
            threads.emplace_back([&client, t] {
                for (int i = 0; i < 50; ++i)
                    client->logEvent(QStringLiteral("T%1").arg(t), QVariantMap{{QStringLiteral("i"), i}});
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QFile file(logPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> raw = file.readAll().split('\n');
        // Four threads times 50 events gives 200 line breaks and so 201 pieces, and reading the
        // log back must also yield 200 records.
        QCOMPARE(raw.size(), 201);
        QCOMPARE(readAnalyticsLog(logPath()).size(), 200);
    }

    // shared returns the same object on every call.
    void sharedClientIsOneInstance() { QCOMPARE(&AnalyticsClient::shared(), &AnalyticsClient::shared()); }
};

QTEST_GUILESS_MAIN(AnalyticsClientTest)
#include "analytics_client_test.moc"
