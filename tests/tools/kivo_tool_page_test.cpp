// Runs kivo-tool page on the Lisbon fixture as a maintainer would and reads back the texts it prints.

#include "support/process_run.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs kivo-tool page on a snapshot fixture and a place fixture at a fixed --now, parses the JSON
// page it prints, and checks texts read by dotted paths across locales, device zones, clock
// formats, unit preferences and languages. Other tests check list lengths, a snapshot stripped of
// current conditions and hourly forecast, refused arguments with their exit codes, and days
// outside the document. runPage supplies the fixtures and the time, and tests add their options
// after them. runTool is called directly where those defaults must not apply.
const QString kSnapshot = QStringLiteral(KIVO_FIXTURES "/page_lisbon.json");
const QString kLocation = QStringLiteral(KIVO_FIXTURES "/page_lisbon_location.json");
// Degree sign appended to expected temperatures.
const QString deg = QStringLiteral(u"\u00B0");

// Result of one page run: exit code, the page parsed from stdout, and stderr kept for failure
// messages.
struct Run {
    int exitCode = -1;
    QJsonObject page;
    QByteArray err;
};

kivo::test::ProcessRun runTool(const QStringList& arguments) {
    return kivo::test::runProcess(QStringLiteral(KIVO_TOOL), arguments);
}

// Stdout that is not a JSON object gives an empty page.
QJsonObject pageOf(const kivo::test::ProcessRun& run) {
    return QJsonDocument::fromJson(run.out).object();
}

// The extra options follow the fixed ones, so a test adds --locale, --day and the like but always
// keeps the snapshot, place and time.
Run runPage(const QStringList& extra) {
    const auto run = runTool(QStringList{"page", "--snapshot", kSnapshot, "--location", kLocation, "--now",
                                         "2026-05-06T13:20:00Z"} +
                             extra);
    return {run.exitCode, pageOf(run), run.err};
}

// Walks the page by a dotted path: numeric parts index arrays, others are object keys, so
// "hourly.cells.1.label" reads page.hourly.cells[1].label. A string is returned as is. Any other
// value is serialised compactly inside a one-element array, so the number 3 gives "[3]".
QString at(const QJsonObject& page, const QString& path) {
    QJsonValue value = page;
    for (const QString& part : path.split('.')) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(part);
    }
    return value.isString()
               ? value.toString()
               : QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

class KivoToolPageTest : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void listSizes();
    void snapshotWithoutConditions();
    void badArguments_data();
    void badArguments();
    void dayBeyondTheDocument_data();
    void dayBeyondTheDocument();
};

void KivoToolPageTest::texts_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // gb is a British device in the place's own zone. metricUs is a US device in New York whose
    // unit system is metric but whose temperature unit is not, so temperatures come in Fahrenheit.
    const QStringList gb{"--locale", "en_GB", "--tz", "Europe/Lisbon"};
    const QStringList metricUs{"--locale", "en_US",
                               "--tz",     "America/New_York",
                               "--pref",   "isUnitSystemMetric=true",
                               "--pref",   "temperatureUnitIsMetric=false"};
    QTest::newRow("name") << gb << "header.name"
                          << "Lisbon";
    QTest::newRow("main temperature truncates") << gb << "header.temperature"
                                                << "21" + deg;
    QTest::newRow("condition text") << gb << "header.conditionText"
                                    << "Partly sunny";
    QTest::newRow("still") << gb << "header.still"
                           << "Sunny";
    QTest::newRow("video") << gb << "header.video.name"
                           << "Mostly Sunny";
    QTest::newRow("first cell") << gb << "hourly.cells.0.label"
                                << "Now";
    QTest::newRow("24-hour label") << gb << "hourly.cells.1.label"
                                   << "15";
    // With Tokyo as the device zone the hour still reads 3PM, the same hour that reads 15 in
    // Lisbon, so hourly labels follow the place's zone.
    QTest::newRow("12-hour label, far device zone")
        << QStringList{"--locale", "en_GB", "--tz", "Asia/Tokyo", "--clock", "12"} << "hourly.cells.1.label"
        << "3PM";
    QTest::newRow("week today") << gb << "week.rows.0.day"
                                << "Today";
    QTest::newRow("week date") << gb << "week.rows.2.day"
                               << "Friday, May 8";
    // 07:00 on Friday in Lisbon is still Thursday in Los Angeles: the place's date is the one shown.
    QTest::newRow("week date, device far west")
        << QStringList{"--locale", "en_GB", "--tz", "America/Los_Angeles"} << "week.rows.2.day"
        << "Friday, May 8";
    QTest::newRow("day header, device far west")
        << QStringList{"--locale", "en_GB", "--tz", "America/Los_Angeles", "--day", "2"} << "header.weekday"
        << "Friday";
    QTest::newRow("week icon of a day to come") << gb << "week.rows.1.icon"
                                                << "intermittentCloudsDayIcon";
    QTest::newRow("week min") << gb << "week.rows.2.min"
                              << "0" + deg;
    QTest::newRow("tile 4") << gb << "tiles.3.title"
                            << "Air Quality";
    QTest::newRow("wind tile") << gb << "tiles.5.value"
                               << "13 km/h";
    QTest::newRow("imperial side for current") << metricUs << "header.temperature"
                                               << "71" + deg;
    QTest::newRow("converted forecast") << metricUs << "week.rows.0.max"
                                        << "72" + deg;
    QTest::newRow("US default units") << QStringList{"--locale", "en_US"} << "tiles.9.value"
                                      << "30 inHg";
    QTest::newRow("French phrase") << QStringList{"--language", "fr"} << "header.conditionText"
                                   << QString::fromUtf8("Partiellement ensoleillé");
    QTest::newRow("French from locale")
        << QStringList{"--locale", "fr_FR"} << "week.rows.0.day" << QString::fromUtf8("Aujourd’hui");
    QTest::newRow("German tile") << QStringList{"--language", "de"} << "tiles.2.value"
                                 << "7 - Hoch";
    QTest::newRow("German section") << QStringList{"--language", "de"} << "hourly.title"
                                    << QString::fromUtf8("Stündliche Vorhersage");
    QTest::newRow("day header") << (gb + QStringList{"--day", "2"}) << "header.weekday"
                                << "Friday";
    QTest::newRow("day month") << (gb + QStringList{"--day", "2"}) << "header.monthDay"
                               << "May 8";
    QTest::newRow("day UV tile") << (gb + QStringList{"--day", "2"}) << "tiles.2.value"
                                 << "4 - Very High";
    // Day 20 is past the week's rows, so the page falls back to day 0, which is Wednesday.
    QTest::newRow("day beyond the list opens day 0") << (gb + QStringList{"--day", "20"}) << "header.weekday"
                                                     << "Wednesday";
    QTest::newRow("hour header") << (gb + QStringList{"--hour", "1", "--clock", "12"}) << "header.clockTime"
                                 << "3:00PM";
    QTest::newRow("hour today") << (gb + QStringList{"--hour", "12"}) << "header.today"
                                << "Today";
    // An hour without humidity shows 0%.
    QTest::newRow("hour humidity missing") << (gb + QStringList{"--hour", "1"}) << "tiles.3.value"
                                           << "0%";
    QTest::newRow("card time 24h") << (gb + QStringList{"--card"}) << "subtitle"
                                   << "14:20";
    // Auckland as the device zone shows 2:20PM, the same time as the 14:20 above, so the card
    // shows the place's clock time.
    QTest::newRow("card time 12h") << QStringList{"--card", "--clock", "12", "--tz", "Pacific/Auckland"}
                                   << "subtitle"
                                   << "2:20PM";
    QTest::newRow("card current location") << (gb + QStringList{"--card", "--current-location"}) << "subtitle"
                                           << "My Location";
    QTest::newRow("card background") << (gb + QStringList{"--card"}) << "background"
                                     << "Sunny_compressed";
    QTest::newRow("card high") << (gb + QStringList{"--card"}) << "high"
                               << "22" + deg;
}

// QTEST compares the read text with the expected column. A failed run reports its stderr instead.
void KivoToolPageTest::texts() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    const Run run = runPage(arguments);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QTEST(at(run.page, path), "expected");
}

// The default page has 16 hourly cells, 3 week rows and 10 tiles. An hour page has 12 indicator
// dots and 6 tiles.
void KivoToolPageTest::listSizes() {
    const Run run = runPage({});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.page["hourly"].toObject()["cells"].toArray().size(), 16);
    QCOMPARE(run.page["week"].toObject()["rows"].toArray().size(), 3);
    QCOMPARE(run.page["tiles"].toArray().size(), 10);
    const Run hour = runPage({"--hour", "0"});
    QCOMPARE(hour.page["indicatorDots"].toInt(), 12);
    QCOMPARE(hour.page["tiles"].toArray().size(), 6);
}

// Removes current and hourlyForecast from the fixture and writes the rest to a temporary file,
// keeping the place fixture as is.
void KivoToolPageTest::snapshotWithoutConditions() {
    QFile fixture(kSnapshot);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QJsonObject snapshot = QJsonDocument::fromJson(fixture.readAll()).object();
    snapshot.remove("current");
    snapshot.remove("hourlyForecast");
    QTemporaryDir dir;
    QFile stripped(dir.filePath("stripped.json"));
    QVERIFY(stripped.open(QIODevice::WriteOnly));
    stripped.write(QJsonDocument(snapshot).toJson());
    stripped.close();

    const QJsonObject page =
        pageOf(runTool({"page", "--snapshot", stripped.fileName(), "--location", kLocation, "--locale",
                        "en_GB", "--now", "2026-05-06T13:20:00Z"}));
    QCOMPARE(at(page, "header.temperature"), "20" + deg);           // the place record's temperature
    QCOMPARE(at(page, "header.icon"), "intermittentCloudsDayIcon"); // the place record's code
    QCOMPARE(at(page, "header.still"), "Sunny");                    // but the background ignores it
    QCOMPARE(at(page, "header.conditionText"), "");
    QCOMPARE(page["hourly"].toObject()["cells"].toArray().size(), 0);
    QCOMPARE(at(page, "tiles.0.value"), "");
    // Without current conditions the fourth tile changes from Air Quality to Hours of Sun.
    QCOMPARE(at(page, "tiles.3.title"), "Hours of Sun");

    // An hour page with no hourly forecast still reports the requested index 3, but its header is
    // null.
    const QJsonObject hour = pageOf(runTool({"page", "--snapshot", stripped.fileName(), "--hour", "3"}));
    QCOMPARE(hour["index"].toInt(), 3);
    QVERIFY(hour["header"].isNull());
}

// Exit 2 covers usage and files that cannot be read or parsed. Exit 1 covers files that parse but
// hold wrongly typed fields.
void KivoToolPageTest::badArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no snapshot") << QStringList{"page"} << 2;
    QTest::newRow("missing file") << QStringList{"page", "--snapshot", "/nonexistent/snapshot.json"} << 2;
    QTest::newRow("undecodable") << QStringList{"page", "--snapshot", kLocation + ".missing"} << 2;
    QTest::newRow("wrongly typed snapshot") << QStringList{"page", "--snapshot", "@BAD"} << 1;
    QTest::newRow("wrongly typed location")
        << QStringList{"page", "--snapshot", kSnapshot, "--location", "@BAD"} << 1;
    QTest::newRow("bad zone") << QStringList{"page", "--snapshot", kSnapshot, "--tz", "Mars/Olympus"} << 2;
    QTest::newRow("now without offset")
        << QStringList{"page", "--snapshot", kSnapshot, "--now", "2026-05-06T13:20:00"} << 2;
    QTest::newRow("bad clock") << QStringList{"page", "--snapshot", kSnapshot, "--clock", "13"} << 2;
    QTest::newRow("unknown pref") << QStringList{"page", "--snapshot", kSnapshot, "--pref", "theme=true"}
                                  << 2;
    QTest::newRow("pref not Boolean")
        << QStringList{"page", "--snapshot", kSnapshot, "--pref", "isUnitSystemMetric=1"} << 2;
    QTest::newRow("two pages") << QStringList{"page", "--snapshot", kSnapshot, "--day", "1", "--card"} << 2;
    QTest::newRow("current location without card")
        << QStringList{"page", "--snapshot", kSnapshot, "--current-location"} << 2;
    QTest::newRow("bad locale") << QStringList{"page", "--snapshot", kSnapshot, "--locale", "english"} << 2;
    // --snapshot directly before --day must not take "--day" as its path.
    QTest::newRow("value left out swallows no option")
        << QStringList{"page", "--snapshot", "--day", "1"} << 2;
    QTest::newRow("argument after --") << QStringList{"page", "--snapshot", kSnapshot, "--", "extra"} << 2;
}

// A day beyond the document shows day 0, and says so.
void KivoToolPageTest::dayBeyondTheDocument_data() {
    // 99 and -1 lie outside the document's days, and 1 lies inside.
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("beyond");
    QTest::newRow("day 99") << "99" << true;
    QTest::newRow("day -1") << "-1" << true;
    QTest::newRow("day 1") << "1" << false;
}
// Every case exits 0. Outside the document the index is 0 and stderr names the --day value. Inside
// it, stderr stays empty.
void KivoToolPageTest::dayBeyondTheDocument() {
    QFETCH(QString, day);
    QFETCH(bool, beyond);
    const Run run = runPage({"--day", day});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.page.value("index").toInt(), beyond ? 0 : day.toInt());
    if (beyond)
        QVERIFY2(run.err.contains("--day " + day.toLatin1() + " is beyond the document's"),
                 run.err.constData());
    else
        QVERIFY2(run.err.isEmpty(), run.err.constData());
}

// Every "@BAD" in the row is replaced by the path of a temporary file whose JSON has current as a
// number and locationName as an array. A refusal prints nothing on stdout and exactly one stderr
// line starting with the tool's name.
void KivoToolPageTest::badArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"current": 5, "locationName": ["x"]})");
    bad.close();
    arguments.replaceInStrings("@BAD", bad.fileName());
    const auto run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith("kivo-tool: ") && run.err.count('\n') == 1, run.err.constData());
}

QTEST_GUILESS_MAIN(KivoToolPageTest)
#include "kivo_tool_page_test.moc"
