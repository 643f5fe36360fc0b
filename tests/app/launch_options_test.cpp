// kivo-weather's command line: the settings shared with kivo-tool, the links the window is started with,
// screenshot mode and the screen to open; and what is refused, with a one-line reason.

#include "launch_options.h"
#include "screen.h"

#include <QTest>

using namespace kivo;

// Each slot that has a _data partner is data-driven: QtTest runs it once for every row its partner
// adds, and the slot reads that row's columns with QFETCH.
class LaunchOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void accepted();
    void refused_data();
    void refused();
    void questions_data();
    void questions();
    void screenNames_data();
    void screenNames();
};

namespace {
// Puts a program name in front so each case lists only the arguments after it, and passes a
// default-constructed (empty) QProcessEnvironment rather than the running process's own.
LaunchOptionsResult parse(const QStringList& arguments) {
    return parseLaunchOptions(QStringList{QStringLiteral("kivo-weather")} + arguments, QProcessEnvironment());
}
} // namespace

void LaunchOptionsTest::accepted() {
    // Uses both the "--name value" and "--name=value" spellings (--ca-file), with the bare link
    // placed before all the options.
    const LaunchOptionsResult r = parse({"weatherkivo://place/123",
                                         "--gateway",
                                         "127.0.0.1:9443",
                                         "--ca-file=/tmp/ca.pem",
                                         "--user-id",
                                         "me",
                                         "--data-dir",
                                         "/tmp/kivo",
                                         "--position",
                                         "38.7,-9.1",
                                         "--location-permission",
                                         "granted",
                                         "--user-activity",
                                         "https://weatherkivo.example/open",
                                         "--notification-response",
                                         R"({"custom":{}})",
                                         "--action",
                                         "view",
                                         "--screenshot",
                                         "shot.png",
                                         "--size",
                                         "1024x768",
                                         "--after-load",
                                         "--open",
                                         "daily:3",
                                         "--no-welcome",
                                         "--language",
                                         "fr"});
    // QVERIFY2 prints the parser's own error text on failure, so a rejected argument shows its
    // one-line reason in the test log.
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    const LaunchOptions& o = r.options;
    QCOMPARE(o.url, QUrl("weatherkivo://place/123"));
    QCOMPARE(o.app.gateway.host, "127.0.0.1:9443");
    QCOMPARE(o.app.gateway.caFile, "/tmp/ca.pem");
    QCOMPARE(o.app.gateway.userId, "me");
    // --language lands in the gateway settings beside host, CA file and user id, not in a field of
    // its own.
    QCOMPARE(o.app.gateway.language, "fr");
    QCOMPARE(o.dataDirectory, "/tmp/kivo");
    QCOMPARE(o.location.position, "38.7,-9.1");
    QCOMPARE(o.location.permission, "granted");
    QCOMPARE(o.userActivity, QUrl("https://weatherkivo.example/open"));
    QCOMPARE(o.notificationResponse, QByteArray(R"({"custom":{}})"));
    QCOMPARE(o.actionIdentifier, "view");
    QCOMPARE(o.screenshot, "shot.png");
    QCOMPARE(o.size, QSize(1024, 768));
    QVERIFY(o.afterLoad);
    QCOMPARE(o.openScreen, "daily:3");
    QVERIFY(o.noWelcome);

    // Nothing given: the phone-shaped window, no links, no screenshot.
    const LaunchOptions plain = parse({}).options;
    // With no --size given, the size is 390 by 844.
    QCOMPARE(plain.size, QSize(390, 844));
    QVERIFY(!plain.url && !plain.userActivity && !plain.notificationResponse && !plain.screenshot);
    QVERIFY(!plain.afterLoad && !plain.noWelcome);
}

void LaunchOptionsTest::questions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::newRow("help") << QStringList{"--help"} << true << false;
    QTest::newRow("short help") << QStringList{"-h"} << true << false;
    QTest::newRow("version") << QStringList{"--version"} << false << true;
    // Qt's own options (taken off the line only once the GUI exists) do not hide the question.
    QTest::newRow("version beside a Qt option")
        << QStringList{"-platform", "xcb", "--version"} << false << true;
    // "1" would be refused as a size, yet --help still reports help, and questions() then requires
    // the error to be empty.
    QTest::newRow("help beside a bad value") << QStringList{"--size", "1", "--help"} << true << false;
    QTest::newRow("no question") << QStringList{"--no-welcome"} << false << false;
}

void LaunchOptionsTest::questions() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QFETCH(bool, version);
    const LaunchOptionsResult r = parse(arguments);
    QCOMPARE(r.help, help);
    QCOMPARE(r.version, version);
    // The error is checked only on rows that expect a question; the "no question" row leaves it
    // unchecked.
    if (help || version)
        QVERIFY(r.error.isEmpty());
}

void LaunchOptionsTest::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"};
    // --screenshot as the last argument has no value after it to take.
    QTest::newRow("option without its value") << QStringList{"--screenshot"};
    QTest::newRow("two URLs") << QStringList{"https://a.example/x", "https://b.example/y"};
    // A lone argument without a scheme is refused as a link, just as a second absolute link is in
    // the row above.
    QTest::newRow("relative URL") << QStringList{"place/123"};
    QTest::newRow("activity not a URL") << QStringList{"--user-activity", "not a url"};
    // accepted() passes --action together with --notification-response; on its own it is refused.
    QTest::newRow("action without a response") << QStringList{"--action", "view"};
    QTest::newRow("size without x") << QStringList{"--size", "1024"};
    // Allowed sizes lie between these rows: 100x100 is too small and 9000 wide too large, while
    // 1024x768 and the 390x844 default pass.
    QTest::newRow("size too small") << QStringList{"--size", "100x100"};
    QTest::newRow("size too large") << QStringList{"--size", "9000x800"};
    QTest::newRow("unknown screen") << QStringList{"--open", "profile"};
    QTest::newRow("bad gateway host") << QStringList{"--gateway", "evil.example/path?x"};
    QTest::newRow("unknown environment") << QStringList{"--environment", "staging"};
}

void LaunchOptionsTest::refused() {
    QFETCH(QStringList, arguments);
    const LaunchOptionsResult r = parse(arguments);
    QVERIFY(!r.error.isEmpty());
    // The reason must fit on one line, so it is checked for embedded newlines.
    QVERIFY(!r.error.contains('\n'));
}

void LaunchOptionsTest::screenNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    // Names match exactly and case-sensitively; an indexed screen needs a non-negative number
    // after the colon, below some bound that 12 meets and 99999 exceeds.
    QTest::newRow("search") << "search" << true;
    QTest::newRow("settings") << "settings" << true;
    QTest::newRow("units") << "units" << true;
    QTest::newRow("daily:0") << "daily:0" << true;
    QTest::newRow("hourly:12") << "hourly:12" << true;
    QTest::newRow("daily without a number") << "daily:" << false;
    QTest::newRow("negative") << "hourly:-1" << false;
    QTest::newRow("huge") << "daily:99999" << false;
    QTest::newRow("case") << "Search" << false;
    QTest::newRow("trailing text") << "search;rm" << false;
}

void LaunchOptionsTest::screenNames() {
    QFETCH(QString, name);
    QFETCH(bool, known);
    // fromLinkName yields an optional, so an unknown name shows up as an empty value, not as an
    // error text.
    QCOMPARE(Screen::fromLinkName(name).has_value(), known);
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so Qt's GUI options such as -platform are
// not taken off the argument list before parsing, which the "version beside a Qt option" row
// depends on.
QTEST_GUILESS_MAIN(LaunchOptionsTest)
#include "launch_options_test.moc"
