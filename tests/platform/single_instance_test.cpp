// One instance per user: the request format and its limits, the hand-over between two real processes
// (URL, user activity, notification response with its action), the second start deferring, a socket
// left by a killed instance taken over, malformed and silent connections dropped without harm to the
// running instance and without their content in the log, the folder and socket permissions, and folders
// or peers of other users refused.

#include "platform/logger.h"
#include "platform/scheduler.h"
#include "platform/single_instance.h"
#include "support/await_task.h"
#include "support/process_run.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivo::platform;
using kivo::test::ProcessOptions;
using kivo::test::ProcessRun;
using kivo::test::runProcess;
using Kind = ForwardedRequest::Kind;

namespace {

// Name of the instance under test; its folder is this name inside XDG_RUNTIME_DIR, as folder()
// builds it.
const QString kName = QStringLiteral("weather-kivo");
// Path of the helper program, given at build time; it is started in its listen, forward and raw
// modes.
const QString kHelper = QStringLiteral(KIVO_INSTANCE_HELPER);
// Upper bound in milliseconds for every wait on a process or socket, so a server that never
// answers fails the test instead of hanging it.
constexpr int kSafetyLimitMs = 30000;
// Marker placed inside URLs, payloads and kinds; the tests check that no log line or refusal
// reason ever repeats it.
const QByteArray kSecret = "S3CRET";

// Members in aggregate order: kind, url, notification JSON, action identifier.
ForwardedRequest openUrl(const QString& url) {
    return {Kind::openUrl, url, {}, {}};
}

// lstat rather than stat, so a symbolic link reports itself and not its target; a missing path
// gives 0, which fails every S_ISDIR and S_ISSOCK check.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

// The result of lstat is not checked: for a missing path the zero-initialised record gives uid 0.
uid_t ownerOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_uid;
}

// The helper's command line for a request, as a second start would give it.
QStringList forwardArguments(const ForwardedRequest& request) {
    // Mirrors the helper's forward parsing: the helper reads absent arguments with
    // QStringList::value, which gives an empty string, so optional values are left out when empty
    // and still come back equal.
    QStringList args{QStringLiteral("forward"), kName};
    switch (request.kind) {
    case Kind::openUrl:
        args << QStringLiteral("open") << request.url;
        break;
    case Kind::continueUserActivity:
        args << QStringLiteral("activity");
        // An empty URL is simply omitted; the helper then reads argument 4 as empty, matching the
        // request.
        if (!request.url.isEmpty())
            args << request.url;
        break;
    case Kind::notificationResponse:
        // The payload travels as one argument and the helper turns it back into UTF-8, so the
        // bytes round-trip unchanged.
        args << QStringLiteral("notification") << QString::fromUtf8(request.notificationJson);
        if (!request.actionIdentifier.isEmpty())
            args << request.actionIdentifier;
        break;
    case Kind::activate:
        args << QStringLiteral("activate");
        break;
    }
    return args;
}

// A listening helper process, read line by line.
class Listener {
public:
    // The helper gets the test's environment, so it uses the per-test runtime folder rather than
    // the user's real one.
    explicit Listener(const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
    }
    // A helper still running (for example after a failed check) is killed and reaped, so it does
    // not outlive the test.
    ~Listener() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kSafetyLimitMs);
        }
    }

    // The modifier runs in the child before the helper starts, so the helper creates its folder,
    // socket and lock under this mask.
    void setUmask(mode_t mask) {
        m_process.setChildProcessModifier([mask] { ::umask(mask); });
    }

    // Starts it and returns its role line ("primary", "secondary", "unavailable: …").
    QString start(int count = -1) {
        // Without a count the helper serves until killed; with one it exits 0 after that many
        // requests, which finish() then checks.
        QStringList args{QStringLiteral("listen"), kName};
        if (count > 0)
            args << QString::number(count);
        m_process.start(kHelper, args);
        // No role line within the limit: the text returned holds the helper's stderr, so the
        // failing comparison shows why.
        if (!waitForLines(1))
            return QStringLiteral("no answer; stderr: ") + QString::fromUtf8(errors());
        // The first line reads "role …"; dropping its five characters gives, for "role primary",
        // the string "primary".
        return QString::fromUtf8(m_lines.first().mid(5));
    }

    // The first line is always the role, so N requests are in once 1 + N lines have arrived.
    bool waitForRequests(int count) { return waitForLines(1 + count); }

    // Rescans every line read so far, so each call returns all requests since start in arrival
    // order.
    QList<ForwardedRequest> requests() {
        readAvailable();
        QList<ForwardedRequest> found;
        for (const QByteArray& line : m_lines) {
            // Only "request " lines count; mid(8) drops that prefix and leaves the JSON.
            if (line.startsWith("request ")) {
                const auto request = decodeForwardedRequest(line.mid(8));
                // A line that fails to decode becomes a visible placeholder instead of vanishing,
                // so list comparisons show it.
                found << request.value_or(
                    ForwardedRequest{Kind::openUrl, QStringLiteral("undecodable"), {}, {}});
            }
        }
        return found;
    }

    // Waits for the end and returns its exit code (-1 when it did not end on its own).
    int finish() {
        // Waiting for its output may already have seen it end.
        const bool ended =
            m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kSafetyLimitMs);
        // A time-out, a crash or a kill gives -1, which no expected exit code matches.
        if (!ended || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        // Reads output that arrived just before the end, so requests() sees every line.
        readAvailable();
        return m_process.exitCode();
    }

    void kill() {
        // Killing skips the helper's own cleanup, which is how a stale socket is left behind.
        m_process.kill();
        m_process.waitForFinished(kSafetyLimitMs);
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // readAllStandardError drains the channel, so the whole log is kept here and every call
    // returns it from the start.
    QByteArray errors() {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

    // Waits until its log holds `text`.
    bool waitForLog(const QByteArray& text) {
        // The read channel is switched to stderr so waitForReadyRead wakes on log output, then
        // switched back so waitForLines keeps reading stdout.
        QDeadlineTimer deadline(kSafetyLimitMs);
        m_process.setReadChannel(QProcess::StandardError);
        // Also stops once the helper is no longer running, since no more log can come.
        while (!errors().contains(text) && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        m_process.setReadChannel(QProcess::StandardOutput);
        return errors().contains(text);
    }

private:
    // Splits the output into complete lines and keeps any partial tail: "role primary\nreq" gives
    // one line and leaves "req" for the next read.
    void readAvailable() {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines << m_buffer.left(end);
            m_buffer.remove(0, end + 1);
        }
    }

    // Reads what is already there before waiting, since a line may have arrived during an earlier
    // wait.
    bool waitForLines(int count) {
        QDeadlineTimer deadline(kSafetyLimitMs);
        readAvailable();
        while (m_lines.size() < count && !deadline.hasExpired()) {
            // A failed wait on a helper that has ended means no more output; the last read picks
            // up anything flushed on exit.
            if (!m_process.waitForReadyRead(int(deadline.remainingTime())) &&
                m_process.state() == QProcess::NotRunning) {
                readAvailable();
                break;
            }
            readAvailable();
        }
        // True only when at least count complete lines have been read.
        return m_lines.size() >= count;
    }

    // The helper process; its stdout is the default read channel.
    QProcess m_process;
    // Output not yet ended by a newline.
    QByteArray m_buffer;
    // Every complete stdout line since start, the role line first.
    QList<QByteArray> m_lines;
    // All stderr read so far, the helper's log.
    QByteArray m_errors;
};

} // namespace

// Each test runs against a fresh temporary runtime folder, shared by this process and every helper
// it starts.
class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_runtime;

    // Lives directly in the runtime folder, so removing that folder in cleanup() removes
    // everything an instance left.
    QString folder() const { return m_runtime->path() + u'/' + kName; }
    // The listening socket is a file named "instance" inside the folder.
    QString socketFile() const { return folder() + QStringLiteral("/instance"); }

    // Children get the runtime folder through their environment; init() sets the same variable for
    // this process.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        return environment;
    }

    // Runs the helper's forward mode to the end, as a second start would, and returns its exit
    // code and stderr.
    ProcessRun runForward(const ForwardedRequest& request) {
        ProcessOptions options;
        options.environment = environment();
        return runProcess(kHelper, forwardArguments(request), options);
    }

    // Connects from this process, as any program of this user could, and writes raw bytes.
    static bool sendRaw(const QString& path, const QByteArray& bytes, bool hangUp) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(kSafetyLimitMs))
            return false;
        socket.write(bytes);
        socket.waitForBytesWritten(kSafetyLimitMs);
        if (hangUp) {
            socket.disconnectFromServer();
            return true;
        }
        // The server hangs up on a message it drops, without an answer.
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(kSafetyLimitMs);
        // Both conditions together tell a dropped message from one that got an answer.
        return socket.state() == QLocalSocket::UnconnectedState && socket.bytesAvailable() == 0;
    }

private slots:
    // A new folder per test, so sockets and lock files never carry over from one test to the next.
    void init() {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        // Lets SingleInstance objects created in this process find the same folder as the helpers.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    }
    // Deleting the temporary folder also removes any socket or lock file left in it.
    void cleanup() { m_runtime.reset(); }

    // Covers every kind, text beyond ASCII, and empty optional members.
    void roundTrip_data() {
        QTest::addColumn<ForwardedRequest>("request");
        QTest::newRow("URL") << openUrl(QStringLiteral("weatherkivo://place/328328?from=mail"));
        QTest::newRow("URL with text beyond ASCII")
            << openUrl(QStringLiteral("https://weatherkivo.app/place/M\u00fcnchen \u2603"));
        QTest::newRow("user activity") << ForwardedRequest{
            Kind::continueUserActivity, QStringLiteral("https://weatherkivo.app/settings"), {}, {}};
        QTest::newRow("user activity without web page")
            << ForwardedRequest{Kind::continueUserActivity, {}, {}, {}};
        QTest::newRow("notification with action") << ForwardedRequest{
            Kind::notificationResponse,
            {},
            "{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://settings\"},\"i\":\"n-1\"}}",
            QStringLiteral("snooze")};
        // Spaces, a newline, a tab and escaped quotes must all come back unchanged.
        QTest::newRow("notification tap, payload kept byte for byte") << ForwardedRequest{
            Kind::notificationResponse, {}, "{ \"custom\" :\n\t{\"x\": \"\\\"q\\\"\"} }", {}};
        QTest::newRow("notification with empty payload")
            << ForwardedRequest{Kind::notificationResponse, {}, {}, {}};
        QTest::newRow("activation") << ForwardedRequest{Kind::activate, {}, {}, {}};
    }
    void roundTrip() {
        QFETCH(ForwardedRequest, request);
        const QByteArray message = encodeForwardedRequest(request);
        // The message must be one line: the helper prints it after "request " and Listener splits
        // output at newlines, so a newline in a payload must not survive encoding.
        QVERIFY(!message.contains('\n'));
        // Compared as optionals, so a failed decode shows as a mismatch instead of a crash.
        QCOMPARE(decodeForwardedRequest(message), std::optional(request));
    }

    // Refused messages say why by member name, never by value.
    void decodeRefuses_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("problem");
        // Each row pairs a message with a fragment the refusal reason must contain.
        const auto row = [](const char* name, const QByteArray& message, const char* problem) {
            QTest::newRow(name) << message << QString::fromUtf8(problem);
        };
        row("empty", "", "empty");
        // Even the padding of the URL alone is as long as the limit, so the whole message is over
        // it.
        row("over the limit",
            "{\"version\":1,\"kind\":\"openUrl\",\"url\":\"https://x.org/?" +
                QByteArray(kMaxForwardedMessageBytes, 'a') + "\"}",
            "over the limit");
        // The secret is put where a reason quoting the value would repeat it.
        row("not JSON", "version=1&kind=openUrl&url=https://x.org/?token=" + kSecret, "not JSON");
        row("array", "[{\"version\":1,\"kind\":\"openUrl\",\"url\":\"" + kSecret + "\"}]",
            "not a JSON object");
        row("no version", "{\"kind\":\"openUrl\",\"url\":\"https://x.org/?" + kSecret + "\"}", "version");
        // A newer version number is refused, not read as version 1.
        row("another version", "{\"version\":2,\"kind\":\"openUrl\",\"url\":\"https://x.org/\"}", "version");
        // The number must be a JSON number; the same value as text is refused.
        row("version as text", "{\"version\":\"1\",\"kind\":\"openUrl\",\"url\":\"https://x.org/\"}",
            "version");
        row("no kind", "{\"version\":1,\"url\":\"https://x.org/?" + kSecret + "\"}", "\"kind\" is missing");
        row("unknown kind", "{\"version\":1,\"kind\":\"" + kSecret + "\",\"url\":\"https://x.org/\"}",
            "unknown kind");
        row("kind not text", "{\"version\":1,\"kind\":7,\"url\":\"https://x.org/\"}", "\"kind\" is not text");
        row("URL missing", "{\"version\":1,\"kind\":\"openUrl\"}", "\"url\" is missing");
        // An empty URL counts as missing, with the same reason.
        row("URL empty", "{\"version\":1,\"kind\":\"openUrl\",\"url\":\"\"}", "\"url\" is missing");
        row("URL not text", "{\"version\":1,\"kind\":\"openUrl\",\"url\":[\"" + kSecret + "\"]}",
            "\"url\" is not text");
        row("payload missing", "{\"version\":1,\"kind\":\"notificationResponse\",\"action\":\"snooze\"}",
            "\"notification\" is missing");
        row("payload as an object",
            "{\"version\":1,\"kind\":\"notificationResponse\",\"notification\":{\"custom\":\"" + kSecret +
                "\"}}",
            "\"notification\" is not text");
        row("action not text",
            "{\"version\":1,\"kind\":\"notificationResponse\",\"notification\":\"{}\",\"action\":1}",
            "\"action\" is not text");
        // A member meant for another kind is still type-checked when present.
        row("member of another kind with the wrong type",
            "{\"version\":1,\"kind\":\"openUrl\",\"url\":\"https://x.org/\",\"action\":false}",
            "\"action\" is not text");
    }
    void decodeRefuses() {
        QFETCH(QByteArray, message);
        QFETCH(QString, problem);
        QString why;
        // The second argument receives the reason for a refusal.
        QVERIFY(!decodeForwardedRequest(message, &why));
        QVERIFY2(why.contains(problem), qPrintable(why));
        // The reason names the member, never its content.
        QVERIFY2(!why.contains(QString::fromLatin1(kSecret)), qPrintable(why));
    }

    void unknownMembersAreIgnored() {
        // Members the decoder does not know, here a number and a null, are skipped and the request
        // still decodes.
        const QByteArray message = "{\"version\":1,\"kind\":\"openUrl\",\"url\":\"weatherkivo://"
                                   "settings\",\"sentAt\":17,\"x\":null}";
        QCOMPARE(decodeForwardedRequest(message),
                 std::optional(openUrl(QStringLiteral("weatherkivo://settings"))));
    }

    // The first start serves; a second start hands its request over and the first receives it as given.
    void handOver_data() {
        QTest::addColumn<ForwardedRequest>("request");
        // The secret rides in the URL so the log checks below have something to miss.
        QTest::newRow("URL") << openUrl(QStringLiteral("weatherkivo://place/328328?campaign=") +
                                        QString::fromLatin1(kSecret));
        QTest::newRow("user activity") << ForwardedRequest{
            Kind::continueUserActivity, QStringLiteral("https://weatherkivo.app/settings"), {}, {}};
        QTest::newRow("user activity without web page")
            << ForwardedRequest{Kind::continueUserActivity, {}, {}, {}};
        QTest::newRow("notification response with action")
            << ForwardedRequest{Kind::notificationResponse,
                                {},
                                "{\"custom\":{\"a\":{\"deeplink\":\"https://weatherkivo.app/"
                                "locations?token=" +
                                    kSecret + "\"},\"i\":\"n-17\"}}",
                                QStringLiteral("snooze")};
        QTest::newRow("notification tap")
            << ForwardedRequest{Kind::notificationResponse,
                                {},
                                "{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://settings\"}}}",
                                {}};
        // A later start with nothing to hand over asks for the running window.
        QTest::newRow("activation") << ForwardedRequest{Kind::activate, {}, {}, {}};
    }
    void handOver() {
        QFETCH(ForwardedRequest, request);
        Listener first(environment());
        // Count 1, so the helper exits 0 after one request and finish() proves it took exactly
        // that one.
        QCOMPARE(first.start(1), QStringLiteral("primary"));
        const ProcessRun second = runForward(request);
        // On failure the forwarding helper's stderr is shown.
        QVERIFY2(second.exitCode == 0, second.err.constData());
        QVERIFY(first.waitForRequests(1));
        // The request arrives exactly as sent, every member included.
        QCOMPARE(first.requests(), QList<ForwardedRequest>{request});
        QCOMPARE(first.finish(), 0);
        // The log says what kind arrived, not what it carried.
        QVERIFY2(first.errors().contains("received a forwarded"), first.errors().constData());
        // Neither the receiving nor the sending process logs what the request carried.
        QVERIFY(!first.errors().contains(kSecret));
        QVERIFY(!second.err.contains(kSecret));
    }

    // While the first serves, another start defers to it; requests keep arriving in order.
    void secondStartDefers() {
        Listener first(environment());
        // Count 2: the first serves until both requests below have arrived.
        QCOMPARE(first.start(2), QStringLiteral("primary"));
        Listener second(environment());
        QCOMPARE(second.start(), QStringLiteral("secondary"));
        // The helper exits 3 when it finds another instance serving.
        QCOMPARE(second.finish(), 3);
        // In this process too.
        SingleInstance here(kName);
        // listen() fails in this process too and reports the secondary role, not unavailable.
        QVERIFY(!here.listen());
        QCOMPARE(here.role(), SingleInstance::Role::secondary);

        const ForwardedRequest a = openUrl(QStringLiteral("weatherkivo://settings"));
        const ForwardedRequest b = openUrl(QStringLiteral("weatherkivo://locations"));
        // One request from this process, then one from a helper, to check both paths and their
        // order.
        QVERIFY(here.forward(a, std::chrono::seconds(10)));
        QCOMPARE(runForward(b).exitCode, 0);
        QVERIFY(first.waitForRequests(2));
        QCOMPARE(first.requests(), (QList<ForwardedRequest>{a, b}));
        QCOMPARE(first.finish(), 0);
    }

    // An instance killed outright leaves its socket behind: a forward finds no one (without waiting out
    // its time-out), and the next start removes the socket and serves.
    void staleSocketIsTakenOver() {
        // Held by pointer so it can be destroyed right after the kill, before the checks.
        auto killed = std::make_unique<Listener>(environment());
        QCOMPARE(killed->start(), QStringLiteral("primary"));
        killed->kill();
        killed.reset();
        // The killed helper had no chance to remove its socket file.
        QVERIFY(S_ISSOCK(modeOf(socketFile())));

        SingleInstance here(kName);
        // The time-out is an hour; the forward must give up at once because nothing listens, not
        // wait the time out.
        QVERIFY(!here.forward(openUrl(QStringLiteral("weatherkivo://settings")), std::chrono::hours(1)));
        QVERIFY2(here.failureReason().contains(QStringLiteral("no instance is running")),
                 qPrintable(here.failureReason()));

        Listener next(environment());
        QCOMPARE(next.start(1), QStringLiteral("primary"));
        // The takeover of the stale socket is logged.
        QVERIFY(next.waitForLog("took over"));
        const ForwardedRequest request = openUrl(QStringLiteral("weatherkivo://place/1"));
        QCOMPARE(runForward(request).exitCode, 0);
        QVERIFY(next.waitForRequests(1));
        QCOMPARE(next.requests(), QList<ForwardedRequest>{request});
    }

    // An instance whose lock file was removed under it still answers on its socket: a later start does
    // not take the socket over but defers to it, and requests still reach it.
    void answeringSocketIsNotTakenOver() {
        Listener first(environment());
        QCOMPARE(first.start(1), QStringLiteral("primary"));
        // The lock file is gone, yet the socket still answers.
        QVERIFY(QFile::remove(folder() + QStringLiteral("/instance.lock")));
        Listener second(environment());
        // The answering socket wins: the later start defers instead of taking over.
        QCOMPARE(second.start(), QStringLiteral("secondary"));
        QCOMPARE(second.finish(), 3);
        const ForwardedRequest request = openUrl(QStringLiteral("weatherkivo://settings"));
        QCOMPARE(runForward(request).exitCode, 0);
        QVERIFY(first.waitForRequests(1));
        QCOMPARE(first.requests(), QList<ForwardedRequest>{request});
        QCOMPARE(first.finish(), 0);
        // The check that it answers was not a request it dropped.
        QVERIFY2(!first.errors().contains("dropped"), first.errors().constData());
    }

    // An instance that ends normally removes its socket and its lock file; a later forward finds no one,
    // and the next start has nothing to take over.
    void endedInstanceLeavesNothing() {
        const QString lockFile = folder() + QStringLiteral("/instance.lock");
        {
            // Limited to this block so the destructor runs before the checks that follow.
            SingleInstance here(kName);
            QVERIFY(here.listen());
            QVERIFY(QFileInfo::exists(socketFile()));
            QVERIFY(QFileInfo::exists(lockFile));
        }
        QVERIFY(!QFileInfo::exists(socketFile()));
        QVERIFY(!QFileInfo::exists(lockFile));
        const ProcessRun run = runForward(openUrl(QStringLiteral("weatherkivo://settings")));
        // Exit code 1 is the helper's result for a request not taken.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("no instance is running"), run.err.constData());

        // Records the next instance's log to show it found nothing to take over.
        const auto logger = std::make_shared<RecordingLogger>();
        SingleInstance next(kName);
        next.setLogger(logger);
        QVERIFY(next.listen());
        QVERIFY(logger->linesContaining(QStringLiteral("took over")).empty());
    }

    // A lock file that another instance has since replaced is left alone when this one ends: it is that
    // instance's now.
    void endingLeavesAReplacedLockFileAlone() {
        const QString lockFile = folder() + QStringLiteral("/instance.lock");
        // Held by pointer so it can be destroyed after its lock file is swapped.
        auto here = std::make_unique<SingleInstance>(kName);
        QVERIFY(here->listen());
        // Removes the lock and creates a new, empty file at the same path.
        QVERIFY(QFile::remove(lockFile));
        QFile replacement(lockFile);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.close();
        here.reset();
        // The replacement survives this instance's end.
        QVERIFY(QFileInfo::exists(lockFile));
    }

    // Requests taken while nothing is connected to requestReceived (the application listens before it
    // has a window to act on them) wait, and reach the first receiver in the order they came; those that
    // come later follow them.
    void requestsWaitForTheFirstReceiver() {
        // Listens with nothing connected to requestReceived yet.
        SingleInstance here(kName);
        QVERIFY(here.listen());
        const ForwardedRequest a = openUrl(QStringLiteral("weatherkivo://settings"));
        const ForwardedRequest b = openUrl(QStringLiteral("weatherkivo://locations"));
        const ForwardedRequest c{Kind::activate, {}, {}, {}};
        for (const ForwardedRequest& request : {a, b}) {
            // The helper waits for the answer, which takes this thread's event loop to give.
            QProcess second;
            second.setProcessEnvironment(environment());
            second.start(kHelper, forwardArguments(request));
            // QTRY keeps this thread's event loop running while waiting, so this process can
            // accept and answer; a blocking wait would leave the helper waiting for an answer that
            // never comes.
            QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, kSafetyLimitMs);
            // Exit 0: the request was taken even though no receiver was connected.
            QCOMPARE(second.exitCode(), 0);
        }

        QList<ForwardedRequest> received;
        connect(&here, &SingleInstance::requestReceived, this,
                [&received](const ForwardedRequest& request) { received << request; });
        // Not from within connect(): whoever connects finishes setting up first.
        QVERIFY(received.isEmpty());
        // The queued requests arrive in the order they were sent.
        QTRY_COMPARE_WITH_TIMEOUT(received, (QList<ForwardedRequest>{a, b}), kSafetyLimitMs);

        QProcess third;
        third.setProcessEnvironment(environment());
        third.start(kHelper, forwardArguments(c));
        // A request sent after a receiver is connected follows the queued ones.
        QTRY_COMPARE_WITH_TIMEOUT(received, (QList<ForwardedRequest>{a, b, c}), kSafetyLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(third.state() == QProcess::NotRunning, kSafetyLimitMs);
        QCOMPARE(third.exitCode(), 0);
    }

    void noFolderMeansNoInstance() {
        // No instance has listened, so the folder does not exist.
        const ProcessRun run = runForward(openUrl(QStringLiteral("weatherkivo://settings")));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("does not exist"), run.err.constData());
        // Forwarding does not create the folder.
        QVERIFY(!QFileInfo::exists(folder()));
    }

    // A message that is not a request is dropped with a log line; the running instance carries on and
    // takes the next good request.
    void malformedMessagesAreDropped_data() {
        // Raw bytes to send, whether to hang up after sending, and a fragment the log must
        // contain.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<QByteArray>("logged");
        const QByteArray notJson = "open https://example.org/?token=" + kSecret;
        const QByteArray unknownKind =
            "{\"version\":1,\"kind\":\"runCommand\",\"url\":\"file:///" + kSecret + "\"}";
        const QByteArray urlNotText =
            "{\"version\":1,\"kind\":\"openUrl\",\"url\":{\"q\":\"" + kSecret + "\"}}";
        // A length of zero is refused before anything is read.
        QTest::newRow("zero length") << forwardedMessageLengthPrefix(0) << false
                                     << QByteArray("announcing 0 bytes");
        // One byte over the limit; the expected log shows the announced length, 65537.
        QTest::newRow("over the limit") << forwardedMessageLengthPrefix(kMaxForwardedMessageBytes + 1) + "{"
                                        << false << QByteArray("announcing 65537 bytes");
        // All four prefix bytes set announce the largest 32-bit length, 4294967295, whatever the
        // byte order.
        QTest::newRow("huge length") << QByteArray("\xff\xff\xff\xff", 4) << false
                                     << QByteArray("announcing 4294967295 bytes");
        // Each body is sent with its correct length, so only its content is at fault.
        QTest::newRow("not JSON") << forwardedMessageLengthPrefix(notJson.size()) + notJson << false
                                  << QByteArray("malformed request: not JSON");
        QTest::newRow("unknown kind") << forwardedMessageLengthPrefix(unknownKind.size()) + unknownKind
                                      << false << QByteArray("unknown kind");
        QTest::newRow("URL not text") << forwardedMessageLengthPrefix(urlNotText.size()) + urlNotText << false
                                      << QByteArray("\"url\" is not text");
        // Announces 100 bytes, sends fewer and hangs up, since the server would otherwise wait for
        // the rest.
        QTest::newRow("cut short") << forwardedMessageLengthPrefix(100) + "{\"version\":1," << true
                                   << QByteArray("incomplete request");
        // Only two bytes of the length prefix, then a hang-up.
        QTest::newRow("length cut short")
            << QByteArray("\0\0", 2) << true << QByteArray("incomplete request");
    }
    void malformedMessagesAreDropped() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hangUp);
        QFETCH(QByteArray, logged);
        Listener listener(environment());
        // Count 1: the helper exits 0 only after one request, so a bad message must not count as
        // one.
        QCOMPARE(listener.start(1), QStringLiteral("primary"));
        // The bad message first; true means the server hung up without answering, or the client
        // hung up as asked.
        QVERIFY(sendRaw(socketFile(), bytes, hangUp));

        const ForwardedRequest good = openUrl(QStringLiteral("weatherkivo://settings"));
        QCOMPARE(runForward(good).exitCode, 0);
        QVERIFY(listener.waitForRequests(1));
        QCOMPARE(listener.finish(), 0);
        QCOMPARE(listener.requests(), QList<ForwardedRequest>{good});
        const QByteArray log = listener.errors();
        // The log says a message was dropped and why, without the secret.
        QVERIFY2(log.contains("dropped") && log.contains(logged), log.constData());
        QVERIFY2(!log.contains(kSecret), log.constData());
    }

    // A connection that never completes its message is closed after the idle time-out, not before.
    void silentConnectionIsClosed() {
        // A scheduler the test advances by hand, so the idle time-out needs no real waiting.
        auto scheduler = std::make_shared<ManualScheduler>();
        auto logger = std::make_shared<RecordingLogger>();
        SingleInstance server(kName);
        server.setScheduler(scheduler);
        server.setLogger(logger);
        // Five seconds of silence close a connection.
        server.setIdleTimeout(std::chrono::seconds(5));
        QVERIFY(server.listen());

        QLocalSocket client;
        client.connectToServer(socketFile());
        QVERIFY(client.waitForConnected(kSafetyLimitMs));
        // Announces 50 bytes and sends five, so the message never completes.
        client.write(forwardedMessageLengthPrefix(50) + "{\"ver");
        QVERIFY(client.waitForBytesWritten(kSafetyLimitMs));
        // Waits until the server has armed the idle timer for this connection.
        QVERIFY(kivo::test::spinUntil([&] { return scheduler->pendingCount() == 1; }));
        // One millisecond short of the time-out: the connection must stay open; processEvents lets
        // a close, if any, reach the client.
        scheduler->advance(std::chrono::milliseconds(4999));
        QCoreApplication::processEvents();
        QCOMPARE(client.state(), QLocalSocket::ConnectedState);
        // The last millisecond reaches 5000 ms and the server closes.
        scheduler->advance(std::chrono::milliseconds(1));
        QVERIFY(kivo::test::spinUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
        // The close is logged exactly once, with the time-out in milliseconds.
        QCOMPARE(logger->linesContaining(QStringLiteral("nothing more within 5000 ms")).size(),
                 std::size_t(1));

        // A finished connection's time-out does nothing.
        QSignalSpy received(&server, &SingleInstance::requestReceived);
        // A second connection sends a complete request, which arms a timer of its own.
        QLocalSocket good;
        good.connectToServer(socketFile());
        QVERIFY(good.waitForConnected(kSafetyLimitMs));
        const QByteArray message = encodeForwardedRequest(openUrl(QStringLiteral("weatherkivo://settings")));
        good.write(forwardedMessageLengthPrefix(message.size()) + message);
        QVERIFY(kivo::test::spinUntil([&] { return received.size() == 1; }));
        // Cleared so only lines from the advance below count.
        logger->clear();
        // Advancing past its time-out must not close or log the finished connection.
        scheduler->advance(std::chrono::seconds(10));
        QVERIFY(logger->linesContaining(QStringLiteral("dropped")).empty());
    }

    // The folder is 0700 and the socket and lock owner-only, whatever the umask of the listener.
    void permissions_data() {
        // Umasks from usual to none at all to one that would even strip the owner's write
        // permission.
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 277") << 0277;
    }
    void permissions() {
        QFETCH(int, umask);
        Listener listener(environment());
        listener.setUmask(mode_t(umask));
        QCOMPARE(listener.start(), QStringLiteral("primary"));
        QVERIFY(S_ISDIR(modeOf(folder())));
        // Masks all permission bits, setuid, setgid and sticky included, so the mode must be
        // exactly 0700.
        QCOMPARE(modeOf(folder()) & 07777, mode_t(0700));
        QCOMPARE(ownerOf(folder()), ::geteuid());
        QVERIFY(S_ISSOCK(modeOf(socketFile())));
        // No permission for group or others on the socket.
        QCOMPARE(modeOf(socketFile()) & 077, mode_t(0));
        QCOMPARE(ownerOf(socketFile()), ::geteuid());
        // The lock file is owner-only as well.
        QCOMPARE(modeOf(folder() + QStringLiteral("/instance.lock")) & 077, mode_t(0));
        // Nothing else is left in the folder (no temporary files of the socket set-up).
        QCOMPARE(
            QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            (QStringList{QStringLiteral("instance"), QStringLiteral("instance.lock")}));
    }

    // A folder this user does not own outright and alone is refused, not repaired: nothing listens or
    // forwards through it and it is left as it was.
    void unsafeFolderIsRefused_data() {
        // setUp chooses how the folder is prepared; reason is the fragment both the helper's role
        // line and the failure reason must hold.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open to the group") << QStringLiteral("0750") << QStringLiteral("mode 0750");
        QTest::newRow("open to everyone") << QStringLiteral("0777") << QStringLiteral("mode 0777");
        // 1700 is owner-only apart from the sticky bit, and still refused.
        QTest::newRow("sticky") << QStringLiteral("1700") << QStringLiteral("mode 1700");
        // 0500 keeps the owner from creating the socket inside.
        QTest::newRow("owner cannot write") << QStringLiteral("0500") << QStringLiteral("mode 0500");
        QTest::newRow("a link to a private folder")
            << QStringLiteral("link") << QStringLiteral("not a plain directory");
        QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("not a plain directory");
        QTest::newRow("another user's") << QStringLiteral("other owner") << QStringLiteral("another user");
    }
    void unsafeFolderIsRefused() {
        QFETCH(QString, setUp);
        QFETCH(QString, reason);
        const QByteArray path = QFile::encodeName(folder());
        mode_t expectedMode = 0;
        if (setUp == QLatin1String("link")) {
            // The link points at a folder that would pass on its own; the link itself is refused.
            const QString target = m_runtime->path() + QStringLiteral("/elsewhere");
            QVERIFY(::mkdir(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(::symlink(QFile::encodeName(target).constData(), path.constData()) == 0);
        } else if (setUp == QLatin1String("file")) {
            QFile file(folder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setUp == QLatin1String("other owner")) {
            // Only root can give a folder to another user.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::mkdir(path.constData(), 0700) == 0);
            // Hands the folder to uid and gid 65534 while keeping mode 0700.
            QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
            // Where the folder was made here, its full type and mode are checked to be unchanged
            // afterwards.
            expectedMode = S_IFDIR | 0700;
        } else {
            // The text is read as octal: "0750" gives mode 0750 with the directory type added.
            expectedMode = S_IFDIR | mode_t(setUp.toUInt(nullptr, 8));
            QVERIFY(::mkdir(path.constData(), 0700) == 0);
            QVERIFY(::chmod(path.constData(), setUp.toUInt(nullptr, 8)) == 0);
        }
        // Captured before any instance looks at the folder.
        const mode_t before = modeOf(folder());

        Listener listener(environment());
        const QString role = listener.start();
        QVERIFY2(role.startsWith(QStringLiteral("unavailable")) && role.contains(reason), qPrintable(role));
        // The helper exits 4 when no instance can be served or reached.
        QCOMPARE(listener.finish(), 4);
        SingleInstance here(kName);
        QVERIFY(!here.listen());
        QCOMPARE(here.role(), SingleInstance::Role::unavailable);
        QVERIFY(!here.forward(openUrl(QStringLiteral("weatherkivo://settings")), std::chrono::seconds(5)));
        QVERIFY2(here.failureReason().contains(reason), qPrintable(here.failureReason()));

        // The folder was neither repaired nor replaced.
        QCOMPARE(modeOf(folder()), before);
        if (expectedMode)
            QCOMPARE(modeOf(folder()), expectedMode);
        // No socket was created in the refused folder.
        QVERIFY(!QFileInfo::exists(socketFile()));
    }

    void invalidNameIsRefused_data() {
        // Names that are empty, the parent folder, a path or contain a space.
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("parent") << QStringLiteral("..");
        QTest::newRow("path") << QStringLiteral("a/b");
        QTest::newRow("space") << QStringLiteral("weather kivo");
    }
    void invalidNameIsRefused() {
        QFETCH(QString, name);
        SingleInstance instance(name);
        QVERIFY(!instance.listen());
        QCOMPARE(instance.role(), SingleInstance::Role::unavailable);
        QVERIFY(
            !instance.forward(openUrl(QStringLiteral("weatherkivo://settings")), std::chrono::seconds(1)));
        // A refused name creates nothing in the runtime folder.
        QCOMPARE(QDir(m_runtime->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void overlongRequestIsNotSent() {
        SingleInstance here(kName);
        QVERIFY(here.listen());
        QSignalSpy received(&here, &SingleInstance::requestReceived);
        SingleInstance sender(kName);
        // The payload alone is as long as the limit, so the encoded message is longer.
        ForwardedRequest request{
            Kind::notificationResponse, {}, QByteArray(kMaxForwardedMessageBytes, 'x'), {}};
        // The sender refuses before connecting.
        QVERIFY(!sender.forward(request, std::chrono::seconds(5)));
        QVERIFY(sender.failureReason().contains(QStringLiteral("longer than")));
        // Nothing reached the listening instance.
        QCOMPARE(received.size(), 0);
    }

    // A process of another user that reaches the socket anyway (here the folder and socket are opened
    // up on purpose) is hung up on without an answer; the server's own user still gets through.
    void otherUsersAreDropped() {
        // Starting the intruder as another user needs root.
        if (::geteuid() != 0)
            QSKIP("running a process as another user needs root");
        Listener listener(environment());
        QCOMPARE(listener.start(1), QStringLiteral("primary"));
        // Others may pass through both folders and connect to the socket, so only the server's
        // check of the peer's user is left to stop the intruder.
        QVERIFY(::chmod(QFile::encodeName(m_runtime->path()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(socketFile()).constData(), 0666) == 0);

        QProcess intruder;
        // Drops supplementary groups, then the group, then the user; after setuid the process
        // could no longer change its group.
        intruder.setChildProcessModifier([] {
            // Only what the test process allows itself; failure shows as the intruder being root.
            ::setgroups(0, nullptr);
            // Failing to switch exits with 9, which fails the exit-code check below.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(9);
        });
        intruder.start(kHelper, {QStringLiteral("raw"), socketFile()});
        QVERIFY(intruder.waitForFinished(kSafetyLimitMs));
        QCOMPARE(intruder.exitCode(), 0);
        // The raw helper sees the connection closed without an answer.
        QCOMPARE(intruder.readAllStandardOutput().trimmed(), QByteArray("dropped"));
        // The server logs the peer's uid.
        QVERIFY2(listener.waitForLog("another user (uid 65534)"), listener.errors().constData());

        // Tighten the folder again; the owner's request is taken.
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0700) == 0);
        // With the folder at 0700 again, the owner's forward passes the folder check and is taken.
        const ForwardedRequest request = openUrl(QStringLiteral("weatherkivo://settings"));
        QCOMPARE(runForward(request).exitCode, 0);
        QVERIFY(listener.waitForRequests(1));
        QCOMPARE(listener.requests(), QList<ForwardedRequest>{request});
    }
};

// A Qt core application without a GUI runs all the tests above.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
