/*
 * Tests the present layer's unit formatting. It covers the integer conversion rules, raw unit
 * strings, suffix choice by the general system, and forecast texts that convert from the general
 * system to each measure's own unit. It also covers current-conditions texts that pick a stored
 * metric or imperial side without converting, the main temperature's fallback to the location, and
 * that preferences are read on every call. Each test builds its own InMemoryPreferences and sets
 * fields directly.
 */
#include "present/units.h"
#include "support/in_memory_preferences.h"

#include <QTest>

#include <cmath>

using namespace kivo;
using namespace kivo::present;
using kivo::test::InMemoryPreferences;

namespace {
// Builds a UnitSystem whose metric and imperial sides are present only when given, so tests can
// model data with one side missing. The "C" and "F" labels are used for every measure; the printed
// unit texts come from preferences.
UnitSystem dual(std::optional<float> metric, std::optional<float> imperial) {
    UnitSystem system;
    if (metric)
        system.metric = UnitData{metric, "C"};
    if (imperial)
        system.imperial = UnitData{imperial, "F"};
    return system;
}
// U+00B0 is the degree sign that formatted temperatures end with. It is distinct from U+00BA,
// which rawValues shows is used in the raw temperature unit strings.
const QString deg = QStringLiteral(u"\u00B0");
} // namespace

class UnitsTest : public QObject {
    Q_OBJECT
private slots:
    void integerRules_data();
    void integerRules();
    void rawValues();
    void suffixes();
    void forecastTemperature_data();
    void forecastTemperature();
    void forecastWind_data();
    void forecastWind();
    void forecastVisibility_data();
    void forecastVisibility();
    void currentMeasures_data();
    void currentMeasures();
    void mainTemperatureFallback();
    void preferencesReadAtEachCall();
};

// Truncation goes toward zero and rounding goes half away from zero, so -2.5 truncates to -2 but
// rounds to -3, and -0.4 gives 0 both ways. NaN gives 0, and ±1e300 clamps to the qint64 limits
// instead of overflowing.
void UnitsTest::integerRules_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("truncated");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("21.9") << 21.9 << qint64(21) << qint64(22);
    QTest::newRow("-3.7") << -3.7 << qint64(-3) << qint64(-4);
    QTest::newRow("2.5") << 2.5 << qint64(2) << qint64(3);
    QTest::newRow("-2.5") << -2.5 << qint64(-2) << qint64(-3);
    QTest::newRow("-0.4") << -0.4 << qint64(0) << qint64(0);
    QTest::newRow("0.49999") << 0.49999 << qint64(0) << qint64(0);
    QTest::newRow("nan") << std::nan("") << qint64(0) << qint64(0);
    QTest::newRow("huge") << 1e300 << std::numeric_limits<qint64>::max()
                          << std::numeric_limits<qint64>::max();
    QTest::newRow("-huge") << -1e300 << std::numeric_limits<qint64>::min()
                           << std::numeric_limits<qint64>::min();
}

void UnitsTest::integerRules() {
    QFETCH(double, value);
    QFETCH(qint64, truncated);
    QFETCH(qint64, rounded);
    QCOMPARE(truncateTowardZero(value), truncated);
    QCOMPARE(roundHalfAwayFromZero(value), rounded);
}

// Raw temperature units use U+00BA followed by C or F. Parsing is exact and case-sensitive, so the
// degree sign with F and "Km" both give nullopt, while "mb" maps to milibar.
void UnitsTest::rawValues() {
    QCOMPARE(rawValue(TempUnit::centigrades), QString::fromUtf8("\u00BA"
                                                                "C"));
    QCOMPARE(rawValue(TempUnit::fahrenheit), QString::fromUtf8("\u00BA"
                                                               "F"));
    QCOMPARE(rawValue(SpeedUnit::kilometers), "km");
    QCOMPARE(rawValue(QuantityUnit::hectopascal), "hPa");
    QCOMPARE(tempUnitFromRaw(QString::fromUtf8("\u00BA"
                                               "F")),
             TempUnit::fahrenheit);
    QCOMPARE(tempUnitFromRaw(deg + "F"), std::nullopt); // the degree sign is not the raw text
    QCOMPARE(speedUnitFromRaw("mi"), SpeedUnit::miles);
    QCOMPARE(speedUnitFromRaw("Km"), std::nullopt);
    QCOMPARE(quantityUnitFromRaw("mb"), QuantityUnit::milibar);
}

void UnitsTest::suffixes() {
    InMemoryPreferences prefs;
    // Only the general unit system chooses the suffix, whatever the measure's own preference.
    prefs.setAll(false);
    prefs.system = DeviceUnitSystem::metric;
    QCOMPARE(unitSuffix(prefs, MeasurementUnit::distance), " km");
    QCOMPARE(unitSuffix(prefs, MeasurementUnit::speed), " km/h");
    QCOMPARE(unitSuffix(prefs, MeasurementUnit::pressure), " mb");
    // formatMeasure receives the metric and imperial values and prints the one for the general
    // system: 12 on the metric side, 7 on the imperial side.
    QCOMPARE(formatMeasure(prefs, 12, 7, MeasurementUnit::speed), "12 km/h");
    // Percentages are printed with no space before the sign.
    QCOMPARE(formatMeasure(prefs, 83, 83, MeasurementUnit::percentage), "83%");
    prefs.system = DeviceUnitSystem::imperial;
    QCOMPARE(unitSuffix(prefs, MeasurementUnit::distance), " mi");
    QCOMPARE(unitSuffix(prefs, MeasurementUnit::speed), " mi/h");
    QCOMPARE(unitSuffix(prefs, MeasurementUnit::pressure), " hPa");
    QCOMPARE(formatMeasure(prefs, 12, 7, MeasurementUnit::speed), "7 mi/h");
    // Temperatures get the degree sign with no space before it.
    QCOMPARE(formatMeasure(prefs, 21, 69, MeasurementUnit::temperature), "69" + deg);
}

// The input value is in the general system's unit and is converted when the temperature preference
// differs; the result is then truncated toward zero. For example, 21 °C becomes 69.8 °F and prints
// as 69, and 0 °F becomes -17.8 °C and prints as -17. A missing value counts as 0 in the input
// unit, so 0 °C shown in Fahrenheit prints 32.
void UnitsTest::forecastTemperature_data() {
    QTest::addColumn<bool>("generalMetric");
    QTest::addColumn<bool>("temperatureMetric");
    QTest::addColumn<double>("value"); // NaN: missing
    QTest::addColumn<QString>("expected");
    QTest::newRow("metric to imperial truncates 69.8") << true << false << 21.0 << "69" + deg;
    QTest::newRow("all metric -0.4") << true << true << -0.4 << "0" + deg;
    QTest::newRow("imperial to metric 32") << false << true << 32.0 << "0" + deg;
    QTest::newRow("imperial to metric 0 gives -17.8") << false << true << 0.0 << "-17" + deg;
    QTest::newRow("half truncates") << true << true << 21.5 << "21" + deg;
    QTest::newRow("negative half truncates") << true << true << -21.5 << "-21" + deg;
    QTest::newRow("all imperial keeps") << false << false << 70.9 << "70" + deg;
    QTest::newRow("missing") << true << false << std::nan("") << "32" + deg;
}

void UnitsTest::forecastTemperature() {
    QFETCH(bool, generalMetric);
    QFETCH(bool, temperatureMetric);
    QFETCH(double, value);
    QFETCH(QString, expected);
    InMemoryPreferences prefs;
    prefs.system = generalMetric ? DeviceUnitSystem::metric : DeviceUnitSystem::imperial;
    prefs.temperature = temperatureMetric ? TempUnit::centigrades : TempUnit::fahrenheit;
    // NaN in the table stands for a missing value and becomes nullopt before the call.
    const auto input = std::isnan(value) ? std::nullopt : std::optional<double>(value);
    QCOMPARE(forecastTemperatureText(prefs, input), expected);
}

// Forecast wind is converted like temperature but rounded half away from zero, and the metric unit
// is printed "Km/h" with a capital K. For example, 12.5 km/h is 7.77 mi/h, which prints 8, and 10
// mi/h is 16.09 km/h, which prints 16.
void UnitsTest::forecastWind_data() {
    QTest::addColumn<bool>("generalMetric");
    QTest::addColumn<bool>("windMetric");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all metric rounds half up") << true << true << 12.5 << "13 Km/h";
    QTest::newRow("metric to mph") << true << false << 12.5 << "8 mi/h"; // 7.77
    QTest::newRow("all imperial") << false << false << 7.5 << "8 mi/h";
    QTest::newRow("mph to km/h") << false << true << 10.0 << "16 Km/h"; // 16.09
    QTest::newRow("negative half away from zero") << true << true << -2.5 << "-3 Km/h";
    QTest::newRow("missing") << true << true << std::nan("") << "0 Km/h";
}

void UnitsTest::forecastWind() {
    QFETCH(bool, generalMetric);
    QFETCH(bool, windMetric);
    QFETCH(double, value);
    QFETCH(QString, expected);
    InMemoryPreferences prefs;
    prefs.system = generalMetric ? DeviceUnitSystem::metric : DeviceUnitSystem::imperial;
    prefs.wind = windMetric ? SpeedUnit::kilometers : SpeedUnit::miles;
    const auto input = std::isnan(value) ? std::nullopt : std::optional<double>(value);
    QCOMPARE(forecastWindText(prefs, input), expected);
}

// Visibility is converted and then truncated: 16.1 km is 10.004 mi and prints 10, while 16.0 km is
// 9.94 mi and prints 9. Its preference uses SpeedUnit values.
void UnitsTest::forecastVisibility_data() {
    QTest::addColumn<bool>("generalMetric");
    QTest::addColumn<bool>("visibilityMetric");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("metric keeps, truncates") << true << true << 16.9 << "16 km";
    QTest::newRow("km to mi") << true << false << 16.1 << "10 mi";          // 10.004
    QTest::newRow("km to mi truncates") << true << false << 16.0 << "9 mi"; // 9.94
    QTest::newRow("mi to km") << false << true << 10.0 << "16 km";
    QTest::newRow("imperial keeps") << false << false << 9.99 << "9 mi";
}

void UnitsTest::forecastVisibility() {
    QFETCH(bool, generalMetric);
    QFETCH(bool, visibilityMetric);
    QFETCH(double, value);
    QFETCH(QString, expected);
    InMemoryPreferences prefs;
    prefs.system = generalMetric ? DeviceUnitSystem::metric : DeviceUnitSystem::imperial;
    prefs.visibility = visibilityMetric ? SpeedUnit::kilometers : SpeedUnit::miles;
    QCOMPARE(forecastVisibilityText(prefs, value), expected);
}

void UnitsTest::currentMeasures_data() {
    QTest::addColumn<bool>("metric");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("feelsLike");
    QTest::addColumn<QString>("wind");
    QTest::addColumn<QString>("visibility");
    QTest::addColumn<QString>("pressure");
    QTest::newRow("metric side") << true << "21"
                                 << "22" + deg << "13 km/h"
                                 << "10 km"
                                 << "1013 mb";
    QTest::newRow("imperial side") << false << "70"
                                   << "-1" + deg << "-3 mi/h"
                                   << "6 mi"
                                   << "30 inHg";
}

void UnitsTest::currentMeasures() {
    QFETCH(bool, metric);
    InMemoryPreferences prefs;
    prefs.setAll(metric);
    // The general system must not matter for current conditions: they pick a side and never convert.
    prefs.system = metric ? DeviceUnitSystem::imperial : DeviceUnitSystem::metric;
    CurrentWeather current;
    current.temperature = dual(21.9f, 70.9f);
    current.temperatureFeel = dual(21.5f, -0.5f);
    current.wind = Wind{dual(12.5f, -2.5f)};
    current.visibility = dual(9.6f, 5.5f);
    current.pressure = Pressure{dual(1013.2f, 29.92f), std::nullopt};
    QTEST(currentTemperatureText(prefs, &current, nullptr), "temperature");
    QTEST(currentFeelsLikeText(prefs, current), "feelsLike");
    QTEST(currentWindText(prefs, current), "wind");
    QTEST(currentVisibilityText(prefs, current), "visibility");
    QTEST(currentPressureText(prefs, current), "pressure");

    // A default CurrentWeather has no values, so each text falls back to 0 with its usual suffix.
    const CurrentWeather empty;
    QCOMPARE(currentFeelsLikeText(prefs, empty), "0" + deg);
    QCOMPARE(currentWindText(prefs, empty), metric ? "0 km/h" : "0 mi/h");
    QCOMPARE(currentPressureText(prefs, empty), metric ? "0 mb" : "0 inHg");
}

// When the current weather lacks the preferred side, the main temperature comes from the location:
// with metric preferred and only imperial current data, the location's -3.7 prints "-3". With no
// location and no matching side the text is empty. With Fahrenheit preferred, the current value 71
// is used directly.
void UnitsTest::mainTemperatureFallback() {
    InMemoryPreferences prefs;
    prefs.setAll(true);
    Location location;
    location.temperature = Temperature{dual(-3.7f, 25.3f), std::nullopt, std::nullopt};
    CurrentWeather onlyImperial;
    onlyImperial.temperature = dual(std::nullopt, 71.0f);
    QCOMPARE(currentTemperatureText(prefs, &onlyImperial, &location), "-3");
    QCOMPARE(currentTemperatureText(prefs, nullptr, &location), "-3");
    QCOMPARE(currentTemperatureText(prefs, &onlyImperial, nullptr), "");
    prefs.temperature = TempUnit::fahrenheit;
    QCOMPARE(currentTemperatureText(prefs, &onlyImperial, &location), "71");
    QCOMPARE(currentTemperatureText(prefs, nullptr, nullptr), "");
}

// Changing a preference between two calls changes the second result, so nothing is cached from the
// first call.
void UnitsTest::preferencesReadAtEachCall() {
    InMemoryPreferences prefs;
    prefs.setAll(true);
    QCOMPARE(forecastWindText(prefs, 12.5), "13 Km/h");
    prefs.wind = SpeedUnit::miles;
    QCOMPARE(forecastWindText(prefs, 12.5), "8 mi/h");
}

QTEST_GUILESS_MAIN(UnitsTest)
#include "units_test.moc"
