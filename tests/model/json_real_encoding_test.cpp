// Reals are encoded through a fast path for short decimals and std::to_chars for the rest. Whichever
// path a value takes, the text must be the shortest round-trip form std::to_chars gives, and decoding it
// must reproduce the value bit for bit (floats read back as a double narrowed to float).

#include "model/json.h"

#include <QTest>

#include <bit>
#include <charconv>
#include <random>

using namespace kivo;

namespace {

std::string shortest(auto value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Doubles travel in HourlyTemperature.value, floats in UnitData.value.
std::pair<std::string, std::string> encodeDoubles(const std::vector<double>& values) {
    HourlyItemForecast document;
    std::string expected = R"({"forecast":{"hourly":[)";
    for (std::size_t i = 0; i < values.size(); ++i) {
        Hourly hour;
        hour.temperature = HourlyTemperature{values[i], 0};
        document.forecast.hourly.push_back(hour);
        expected += (i ? "," : "") + std::string(R"({"date":"","temperature":{"value":)") +
                    shortest(values[i]) + R"(,"unitType":0}})";
    }
    return {encodeJson(document), expected + "]}}"};
}

std::pair<std::string, std::string> encodeFloats(const std::vector<float>& values) {
    LocationList list;
    list.locationList.emplace();
    std::string expected = R"({"locationList":[)";
    for (std::size_t i = 0; i < values.size(); ++i) {
        Location location;
        UnitSystem current;
        current.metric.emplace().value = values[i];
        location.temperature.emplace().current = current;
        list.locationList->push_back(location);
        expected += (i ? "," : "") + std::string(R"({"temperature":{"current":{"metric":{"value":)") +
                    shortest(values[i]) + "}}}}";
    }
    return {encodeJson(list), expected + "]}"};
}

template <class F> std::vector<F> sweep(std::uint64_t seed) {
    std::vector<F> values;
    // Every decimal with up to three places across the readings' range, and around the fast path's bound.
    for (int i = -5000; i <= 5000; ++i) {
        values.push_back(static_cast<F>(i / 1000.0));
        values.push_back(static_cast<F>(i / 10.0));
        values.push_back(static_cast<F>(i * 0.37));
    }
    for (F bound : {F(4096), F(1e9), F(100000), F(1e6)})
        for (F v = bound, n = 0; n < 50; ++n, v = std::nextafter(v, F(0)))
            values.insert(values.end(), {v, -v, std::nextafter(bound, F(1e30)) + n});
    // Neighbours of short decimals, which must not take the short form, and arbitrary bit patterns.
    std::mt19937_64 random(seed);
    for (int i = 0; i < 5000; ++i) {
        const F decimal = static_cast<F>(static_cast<double>(random() % 2000000) / 1000.0 - 1000.0);
        values.push_back(std::nextafter(decimal, F(1e30)));
        values.push_back(std::nextafter(decimal, F(-1e30)));
        F any;
        if constexpr (sizeof(F) == 8)
            any = std::bit_cast<double>(random());
        else
            any = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(any))
            values.push_back(any);
    }
    values.insert(values.end(),
                  {F(0.001), F(-0.005), F(0.05), F(1e-7), F(123456), F(1000), F(100000), F(1e21)});
    return values;
}

} // namespace

class TestJsonRealEncoding : public QObject {
    Q_OBJECT

private slots:
    void doublesMatchShortestFormAndRoundTrip() {
        const auto values = sweep<double>(1);
        const auto [encoded, expected] = encodeDoubles(values);
        QCOMPARE(encoded, expected);
        const auto decoded = decodeJson<HourlyItemForecast>(encoded);
        QVERIFY(decoded);
        for (std::size_t i = 0; i < values.size(); ++i)
            QCOMPARE(std::bit_cast<std::uint64_t>(decoded->forecast.hourly[i].temperature->value),
                     std::bit_cast<std::uint64_t>(values[i]));
    }

    void floatsMatchShortestFormAndRoundTrip() {
        const auto values = sweep<float>(2);
        const auto [encoded, expected] = encodeFloats(values);
        QCOMPARE(encoded, expected);
        const auto decoded = decodeJson<LocationList>(encoded);
        QVERIFY(decoded);
        for (std::size_t i = 0; i < values.size(); ++i)
            QCOMPARE(std::bit_cast<std::uint32_t>(
                         *(*decoded->locationList)[i].temperature->current->metric->value),
                     std::bit_cast<std::uint32_t>(values[i]));
    }
};

QTEST_GUILESS_MAIN(TestJsonRealEncoding)
#include "json_real_encoding_test.moc"
