// The unit helpers both providers build their documents with: integer division before 1970, rounding of
// halves, the Fahrenheit and mile conversions, and the unit codes each system carries.

#include "forecast_units.h"

#include <QTest>

#include <cstdint>
#include <optional>

using namespace kivo;
using namespace kivo::gatewaysim;

// Covers the unit helpers: floor division, rounding to tenths and to whole numbers, temperature,
// distance, speed and pressure conversions, and the tendency word.
class ForecastUnitsTest : public QObject {
    Q_OBJECT

private slots:
    // Instants before 1970 fall into the hour and day they belong to, not the one after.
    void floorDivRoundsDown_data() {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("quotient");
        QTest::newRow("exact") << qint64(6) << qint64(2) << qint64(3);
        QTest::newRow("positive remainder") << qint64(7) << qint64(2) << qint64(3);
        QTest::newRow("negative exact") << qint64(-6) << qint64(2) << qint64(-3);
        // Division in C++ truncates, so -7 / 2 gives -3. floorDiv rounds toward minus infinity and
        // gives -4.
        QTest::newRow("negative remainder") << qint64(-7) << qint64(2) << qint64(-4);
        QTest::newRow("negative divisor") << qint64(7) << qint64(-2) << qint64(-4);
        QTest::newRow("both negative") << qint64(-7) << qint64(-2) << qint64(3);
        QTest::newRow("zero") << qint64(0) << qint64(1000) << qint64(0);
        // -1 ms divided by 1000 is -1, so that instant falls in the last second of 1969, not the
        // first of 1970.
        QTest::newRow("a millisecond before 1970") << qint64(-1) << qint64(1000) << qint64(-1);
        QTest::newRow("a second before 1970") << qint64(-1000) << qint64(1000) << qint64(-1);
        QTest::newRow("an hour before 1970, less one s") << qint64(-3599) << qint64(3600) << qint64(-1);
        // -3601 s is one second past the start of hour -1 going backwards, so it falls in hour -2.
        QTest::newRow("an hour before 1970, and one s") << qint64(-3601) << qint64(3600) << qint64(-2);
    }
    void floorDivRoundsDown() {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QTEST(qint64(floorDiv(a, b)), "quotient");
    }

    // Values whose tenth is an exact binary half, so the rounding of halves shows.
    void roundingToTenths_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // 2.25 is exact in binary, so 22.5 tenths is a true half. It rounds away from zero, to 2.3
        // and -2.3.
        QTest::newRow("half up") << 2.25 << 2.3;
        QTest::newRow("half away from zero") << -2.25 << -2.3;
        QTest::newRow("down") << 14.44 << 14.4;
        QTest::newRow("up") << 14.46 << 14.5;
        QTest::newRow("whole") << 7.0 << 7.0;
    }
    void roundingToTenths() {
        QFETCH(double, value);
        QTEST(round1(value), "rounded");
    }

    // Celsius keeps one decimal; Fahrenheit is whole.
    void temperatures_data() {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<double>("metric");
        QTest::addColumn<double>("imperial");
        QTest::newRow("freezing") << 0.0 << 0.0 << 32.0;
        QTest::newRow("boiling") << 100.0 << 100.0 << 212.0;
        QTest::newRow("the scales meet") << -40.0 << -40.0 << -40.0;
        QTest::newRow("body") << 36.64 << 36.6 << 98.0;    // 97.95 °F
        // 0.25 °C rounds up to 0.3, but its Fahrenheit value, 32.45, rounds to a whole 32.
        QTest::newRow("a half up") << 0.25 << 0.3 << 32.0; // 32.45 °F
        QTest::newRow("warm") << 31.4 << 31.4 << 89.0;     // 88.52 °F
        QTest::newRow("cold") << -12.3 << -12.3 << 10.0;   // 9.86 °F
    }
    void temperatures() {
        QFETCH(double, celsius);
        QFETCH(double, metric);
        QFETCH(double, imperial);
        QCOMPARE(temperatureIn(celsius, true), metric);
        QCOMPARE(temperatureIn(celsius, false), imperial);
        // The value is stored as float, so the expected value is cast the same way for the
        // comparison.
        QCOMPARE(dualTemperature(celsius),
                 (UnitSystem{UnitData{float(metric), "C"}, UnitData{float(imperial), "F"}}));
        QCOMPARE(dualTemperature(std::optional<double>(celsius)), std::optional(dualTemperature(celsius)));
        // Besides the value and its label, each result carries the unit code from the catalogue.
        QCOMPARE(temperatureUnit(celsius, true), (TemperatureUnit{metric, "C", kCelsius}));
        QCOMPARE(temperatureUnit(celsius, false), (TemperatureUnit{imperial, "F", kFahrenheit}));
        QCOMPARE(hourlyTemperature(celsius, true), (HourlyTemperature{metric, kCelsius}));
        QCOMPARE(hourlyTemperature(celsius, false), (HourlyTemperature{imperial, kFahrenheit}));
    }

    // A missing reading gives a missing unit value, never a zero.
    void absentStaysAbsent() {
        QCOMPARE(dualTemperature(std::optional<double>()), std::optional<UnitSystem>());
        QCOMPARE(temperatureUnit(std::optional<double>(), true), std::optional<TemperatureUnit>());
        QCOMPARE(whole(std::nullopt), Integer());
    }

    void wholeNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("half up") << 2.5 << qint64(3);
        QTest::newRow("half away from zero") << -2.5 << qint64(-3);
        QTest::newRow("down") << 74.4 << qint64(74);
    }
    void wholeNumbers() {
        QFETCH(double, value);
        QFETCH(qint64, whole);
        // The qualification is needed because the fetched local named whole hides the function.
        QCOMPARE(gatewaysim::whole(value), Integer(whole));
    }

    // Kilometres and km/h stay as they are, to one decimal; miles divide by the international mile.
    void distancesAndSpeeds_data() {
        QTest::addColumn<double>("km");
        QTest::addColumn<double>("miles");
        QTest::newRow("one mile") << kMileKm << 1.0;
        QTest::newRow("ten miles") << 16.09344 << 10.0;
        // 24.1 / 1.609344 is 14.975 miles, which rounds to 15.0.
        QTest::newRow("visibility") << 24.1 << 15.0; // 14.975 mi
        QTest::newRow("breeze") << 14.4 << 8.9;      // 8.948 mi/h
        QTest::newRow("calm") << 0.0 << 0.0;
    }
    void distancesAndSpeeds() {
        QFETCH(double, km);
        QFETCH(double, miles);
        QCOMPARE(distanceIn(km, false), miles);
        QCOMPARE(distanceIn(km, true), round1(km));
        QCOMPARE(dualDistance(km),
                 (UnitSystem{UnitData{float(round1(km)), "km"}, UnitData{float(miles), "mi"}}));
        QCOMPARE(dualSpeed(km),
                 (UnitSystem{UnitData{float(round1(km)), "km/h"}, UnitData{float(miles), "mi/h"}}));
        // HourlyTemperature holds a distance or speed too. Only the unit code tells the kinds
        // apart.
        QCOMPARE(hourlyDistance(km, true), (HourlyTemperature{round1(km), kKilometres}));
        QCOMPARE(hourlyDistance(km, false), (HourlyTemperature{miles, kMiles}));
        QCOMPARE(hourlySpeed(km, true), (HourlyTemperature{round1(km), kKmPerHour}));
        QCOMPARE(hourlySpeed(km, false), (HourlyTemperature{miles, kMilesPerHour}));
    }

    // The unit codes the app's catalogue reads; a swap would show miles as kilometres.
    void unitCodesAreDistinct() {
        // Six codes give 15 pairs, and every pair must differ.
        const std::int64_t codes[] = {kCelsius, kFahrenheit, kKilometres, kMiles, kKmPerHour, kMilesPerHour};
        for (std::size_t i = 0; i < std::size(codes); ++i)
            for (std::size_t j = i + 1; j < std::size(codes); ++j)
                QVERIFY(codes[i] != codes[j]);
    }

    void pressure_data() {
        QTest::addColumn<double>("hectopascals");
        QTest::addColumn<double>("millibars");
        QTest::addColumn<double>("inches");
        // Millibars come out as whole numbers, and inches of mercury to two decimals. For example,
        // 980.6 hPa gives 981 mb and 28.96 inHg.
        QTest::newRow("standard") << 1013.25 << 1013.0 << 29.92;
        QTest::newRow("low") << 980.6 << 981.0 << 28.96;
        QTest::newRow("high") << 1042.0 << 1042.0 << 30.77;
    }
    void pressure() {
        QFETCH(double, hectopascals);
        QFETCH(double, millibars);
        QFETCH(double, inches);
        QCOMPARE(pressureUnits(hectopascals),
                 (UnitSystem{UnitData{float(millibars), "mb"}, UnitData{float(inches), "inHg"}}));
    }

    // More than one hectopascal in six hours either way is a trend; exactly one is not.
    void pressureTendencies_data() {
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("word");
        QTest::newRow("rising") << 1.5 << "Rising";
        QTest::newRow("just rising") << 1.01 << "Rising";
        // The threshold is strict: a change of exactly 1.0 is Steady, while 1.01 is already
        // Rising.
        QTest::newRow("one up is steady") << 1.0 << "Steady";
        QTest::newRow("none") << 0.0 << "Steady";
        QTest::newRow("one down is steady") << -1.0 << "Steady";
        QTest::newRow("falling") << -1.5 << "Falling";
    }
    void pressureTendencies() {
        QFETCH(double, change);
        // pressureTendency returns a plain C string, which is read as Latin-1.
        QTEST(QString::fromLatin1(pressureTendency(change)), "word");
    }
};

QTEST_GUILESS_MAIN(ForecastUnitsTest)
#include "forecast_units_test.moc"
