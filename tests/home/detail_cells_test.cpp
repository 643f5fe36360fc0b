/*
 * Checks how the home screen turns weather documents into detail cells (title, value and icon
 * name) for the current conditions, a single day and a single hour, and how the no-internet
 * message reads. Before each test, init sets device locale facts for en_GB in the Asia/Tokyo zone,
 * and cleanup drops them. Weather inputs come from shared fixtures such as lisbon(),
 * makeDailyItems and kNow, and unit choices come from an in-memory preferences object. Each
 * data-driven slot pairs its table of rows with one check.
 */
#include "home/detail_cells.h"
#include "home/no_internet_message.h"
#include "page_fixtures.h"
#include "platform/locale_facts.h"
#include "support/in_memory_preferences.h"

#include <QTest>

using namespace kivo;
using namespace kivo::home;

namespace {
using test::deg;
using test::kNow;
using test::lisbon;

// These helpers gather one field per cell, in order, so a whole row of cells compares as one list.
QStringList values(const std::vector<CellModel>& cells) {
    QStringList list;
    for (const auto& cell : cells)
        list << cell.value;
    return list;
}
QStringList titles(const std::vector<CellModel>& cells) {
    QStringList list;
    for (const auto& cell : cells)
        list << cell.title;
    return list;
}
QStringList symbols(const std::vector<CellModel>& cells) {
    QStringList list;
    for (const auto& cell : cells)
        list << cell.icon;
    return list;
}
} // namespace

// m_device is optional so that each test slot can build fresh locale facts and release them before
// the next slot.
class DetailCellsTest : public QObject {
    Q_OBJECT
    std::optional<platform::ScopedLocaleFacts> m_device;

private slots:
    void init() { m_device.emplace(platform::localeFactsFor("en_GB", "Asia/Tokyo")); }
    void cleanup() { m_device.reset(); }
    void currentCells_data();
    void currentCells();
    void tileFour_data();
    void tileFour();
    void levelWords_data();
    void levelWords();
    void dailyCells();
    void dailyCellsWithoutData();
    void hourlyCells();
    void noInternetText_data();
    void noInternetText();
};

void DetailCellsTest::currentCells_data() {
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QStringList>("expected");
    // The same document is shown in both systems. For example, 22° becomes 71°, 13 km/h becomes 8
    // mi/h, 16 km becomes 10 mi and 1017 mb becomes 30 inHg.
    QTest::newRow("metric") << true << QStringList{"06:35",   "20:36", "7 - High", "Moderate", "10%",
                                                   "13 km/h", "52%",   "22" + deg, "16 km",    "1017 mb"};
    QTest::newRow("imperial") << false << QStringList{"06:35",  "20:36", "7 - High", "Moderate", "10%",
                                                      "8 mi/h", "52%",   "71" + deg, "10 mi",    "30 inHg"};
}

void DetailCellsTest::currentCells() {
    QFETCH(bool, metric);
    test::InMemoryPreferences prefs;
    // setAll switches every unit preference to the chosen system at once.
    prefs.setAll(metric);
    const auto cells = home::currentCells(prefs, std::optional<WeatherData>(lisbon()));
    QCOMPARE(cells.size(), 10u);
    QTEST(values(cells), "expected");
    QCOMPARE(titles(cells), (QStringList{"Sunrise", "Sunset", "UV Index", "Air Quality", "Precipitation",
                                         "Wind", "Humidity", "Feels Like", "Visibility", "Pressure"}));
    QCOMPARE(symbols(cells), (QStringList{"sunrise", "sunset", "sun.max", "aqi.medium", "drop", "wind",
                                          "humidity.fill", "thermometer", "eye", "gauge"}));
}

void DetailCellsTest::tileFour_data() {
    // The fourth cell shows the air-quality word when a category word is present, and hours of sun
    // otherwise.
    QTest::addColumn<bool>("hasAirQuality");
    QTest::addColumn<QString>("category");     // null: absent
    QTest::addColumn<qint64>("categoryValue"); // -1: absent
    QTest::addColumn<QString>("sunRise");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("value");
    const QString rise = "2026-05-06T06:12:00+01:00";
    QTest::newRow("good") << true << "Good" << qint64(1) << rise << "Air Quality"
                          << "Good";
    QTest::newRow("value 3 shows the provider word")
        << true << "Unhealthy for Sensitive Groups" << qint64(3) << rise << "Air Quality"
        << "Unhealthy for Sensitive Groups";
    // With category value 4, the provider word "Bad" is replaced by "Unhealthy", while value 3
    // above keeps its word as given.
    QTest::newRow("value 4") << true << "Bad" << qint64(4) << rise << "Air Quality"
                             << "Unhealthy";
    QTest::newRow("unknown word passes through") << true << "Smoky" << qint64(6) << rise << "Air Quality"
                                                 << "Smoky";
    QTest::newRow("no category: hours of sun") << true << QString() << qint64(2) << rise << "Hours of Sun"
                                               << "14 Hours";
    QTest::newRow("no record") << false << QString() << qint64(-1) << rise << "Hours of Sun"
                               << "14 Hours";
    // A sunrise without a date yields an empty hours-of-sun value.
    QTest::newRow("unreadable sunrise") << false << QString() << qint64(-1) << "06:12"
                                        << "Hours of Sun"
                                        << "";
}

void DetailCellsTest::tileFour() {
    QFETCH(bool, hasAirQuality);
    QFETCH(QString, category);
    QFETCH(qint64, categoryValue);
    QFETCH(QString, sunRise);
    // Starts from an empty CurrentWeather. Air quality is attached only when the row asks for it,
    // and its category and value are each optional.
    CurrentWeather current;
    if (hasAirQuality) {
        current.airQuality = AirQuality{};
        if (!category.isNull())
            current.airQuality->category = category.toStdString();
        if (categoryValue >= 0)
            current.airQuality->categoryValue = categoryValue;
    }
    // Sunset is fixed at 20:47. With the 06:12 sunrise that makes 14 h 35 min, shown as "14
    // Hours".
    current.sun = RiseSetData{Time{sunRise.toStdString()}, Time{"2026-05-06T20:47:00+01:00"}};
    test::InMemoryPreferences prefs;
    const auto cells = home::currentCells(prefs, current);
    QCOMPARE(cells.size(), 10u);
    // Index 3 is the cell that switches between air quality and hours of sun.
    QTEST(cells[3].title, "title");
    QTEST(cells[3].value, "value");
}

void DetailCellsTest::levelWords_data() {
    // Three rules are tested: UV by value, UV by category, and air quality by category. For UV by
    // value, the rows expect 0 to 2 to read Low, 3 to 5 Moderate and 7 High, and a word that is
    // not known comes back as given.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<qint64>("number"); // -1: absent category
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("uv 0") << "value" << qint64(0) << "x"
                          << "Low";
    QTest::newRow("uv 2") << "value" << qint64(2) << "x"
                          << "Low";
    QTest::newRow("uv 3") << "value" << qint64(3) << "x"
                          << "Moderate";
    QTest::newRow("uv 5") << "value" << qint64(5) << "x"
                          << "Moderate";
    QTest::newRow("uv 7") << "value" << qint64(7) << "x"
                          << "High";
    QTest::newRow("uv 8 known word") << "value" << qint64(8) << "Very High"
                                     << "Very High";
    QTest::newRow("uv 11 unknown word") << "value" << qint64(11) << "Off the scale"
                                        << "Off the scale";
    QTest::newRow("uv -1 absent word") << "value" << qint64(-1) << QString() << "";
    QTest::newRow("category 1") << "category" << qint64(1) << "x"
                                << "Low";
    QTest::newRow("category 3") << "category" << qint64(3) << "x"
                                << "High";
    QTest::newRow("category 4") << "category" << qint64(4) << "Very High"
                                << "Very High";
    // With no category, the given text is returned unchanged.
    QTest::newRow("category absent") << "category" << qint64(-1) << "Extreme"
                                     << "Extreme";
    QTest::newRow("air 1") << "air" << qint64(1) << "x"
                           << "Good";
    QTest::newRow("air 2") << "air" << qint64(2) << "x"
                           << "Moderate";
    QTest::newRow("air 3") << "air" << qint64(3) << "Unhealthy for Sensitive Groups"
                           << "Unhealthy for Sensitive Groups";
    QTest::newRow("air 4") << "air" << qint64(4) << "x"
                           << "Unhealthy";
    QTest::newRow("air 5 case differs from key") << "air" << qint64(5) << "very unhealthy"
                                                 << "very unhealthy";
}

void DetailCellsTest::levelWords() {
    QFETCH(QString, rule);
    QFETCH(qint64, number);
    QFETCH(QString, text);
    // A null QString becomes an empty Text, and a negative number becomes an absent category.
    // uvLevelByValue still receives the raw number, even when it is negative.
    const auto word = text.isNull() ? Text() : Text(text.toStdString());
    const auto category = number < 0 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(number);
    QString result;
    if (rule == "value")
        result = uvLevelByValue(number, word);
    else if (rule == "category")
        result = uvLevelByCategory(category, word);
    else
        result = airQualityLevel(category, word);
    QTEST(result, "expected");
}

void DetailCellsTest::dailyCells() {
    test::InMemoryPreferences prefs;
    // items[0] is today in the lisbon fixture at kNow.
    const auto items = makeDailyItems(lisbon(), kNow);
    auto cells = home::dailyCells(prefs, items[0], kNow);
    QCOMPARE(titles(cells),
             (QStringList{"Sunrise", "Sunset", "UV Index", "Hours of Sun", "Precipitation", "Wind"}));
    QCOMPARE(values(cells), (QStringList{"06:35", "20:36", "3 - High", "14 Hours", "10%", "19 Km/h"}));
    // Later days are still to come: their day half, whatever the hour the forecast starts at.
    cells = home::dailyCells(prefs, items[1], kNow);
    QCOMPARE(values(cells), (QStringList{"06:34", "20:37", "2 - Moderate", "14 Hours", "20%", "13 Km/h"}));
    // Only the wind preference changes, to miles. The other values follow items[2].
    prefs.wind = SpeedUnit::miles;
    cells = home::dailyCells(prefs, items[2], kNow);
    QCOMPARE(values(cells), (QStringList{"06:33", "20:38", "4 - Very High", "14 Hours", "60%", "17 mi/h"}));
}

void DetailCellsTest::dailyCellsWithoutData() {
    test::InMemoryPreferences prefs;
    DailyModel day;
    day.date = "2026-05-06T07:00:00+01:00";
    // A day with an empty DailyItem gives empty times, and zeros in the default units for the
    // rest.
    day.daily = DailyItem{};
    QCOMPARE(values(home::dailyCells(prefs, day, kNow)),
             (QStringList{"", "", "0 - ", "0 Hours", "0%", "0 Km/h"}));
}

void DetailCellsTest::hourlyCells() {
    test::InMemoryPreferences prefs;
    const auto data = lisbon();
    const auto& hours = data.hourlyForecast->forecast.hourly;
    // hourlyCells takes the hour's date text together with the hour itself.
    auto cells = home::hourlyCells(prefs, {QString::fromStdString(hours[0].date), hours[0]});
    QCOMPARE(titles(cells),
             (QStringList{"UV Index", "Precipitation", "Wind", "Humidity", "Feels Like", "Visibility"}));
    QCOMPARE(symbols(cells), (QStringList{"sun.max", "drop", "wind", "humidity.fill", "thermometer", "eye"}));
    QCOMPARE(values(cells), (QStringList{"7 - High", "5%", "13 Km/h", "55%", "20" + deg, "16 km"}));
    prefs.setAll(false); // metric documents shown in imperial units
    // The device system stays metric while every preference is imperial, so the imperial output
    // shows that the preferences, not the device, choose the units.
    prefs.system = DeviceUnitSystem::metric;
    cells = home::hourlyCells(prefs, {QString::fromStdString(hours[1].date), hours[1]});
    QCOMPARE(values(cells), (QStringList{"6 - High", "15%", "9 mi/h", "0%", "70" + deg, "10 mi"}));
    // A default HourlyModel gives zeros. A zero temperature converted to Fahrenheit reads 32°, and
    // UV 0 reads Low.
    QCOMPARE(values(home::hourlyCells(prefs, HourlyModel{})),
             (QStringList{"0 - Low", "0%", "0 mi/h", "0%", "32" + deg, "0 mi"}));
}

void DetailCellsTest::noInternetText_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QDateTime>("stamp");
    QTest::addColumn<QString>("expected");
    // Only a refresh that has a valid timestamp adds the last-updated time. A launch ignores the
    // stamp, and a refresh without one falls back to the short text.
    const QString shortText = "You currently have no internet connection.";
    const QString longText = "You currently have no internet connection. The information displayed below was "
                             "last updated at \"09:05\"";
    // 00:05 UTC is 09:05 in the device zone (Tokyo).
    const QDateTime stamp = QDateTime::fromString("2026-05-06T00:05:00Z", Qt::ISODate);
    QTest::newRow("launch") << int(NoInternetMessageType::launch) << QDateTime() << shortText;
    QTest::newRow("launch with stamp") << int(NoInternetMessageType::launch) << stamp << shortText;
    QTest::newRow("refresh without stamp") << int(NoInternetMessageType::refresh) << QDateTime() << shortText;
    QTest::newRow("refresh with stamp") << int(NoInternetMessageType::refresh) << stamp << longText;
}

void DetailCellsTest::noInternetText() {
    QFETCH(int, type);
    QFETCH(QDateTime, stamp);
    // The update time stays nullopt unless the row's stamp is valid.
    NoInternetMessage message{NoInternetMessageType(type), std::nullopt};
    if (stamp.isValid())
        message.timeOfLastUpdate = stamp;
    QTEST(message.text(), "expected");
}

QTEST_GUILESS_MAIN(DetailCellsTest)
#include "detail_cells_test.moc"
