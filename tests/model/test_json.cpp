// Strict decoding, canonical encoding and the equality rules of the gateway documents.

#include "model/json.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace kivo;
using namespace std::string_literals;

namespace {

// Each value selects one document type's decoder in decodeError, so one JSON text can be tried
// against every decoder.
enum class Kind { info, snapshot, daily, hourly, location, locations };

// Decodes with the decoder of `kind`; returns the error message, or "" on success.
std::string decodeError(Kind kind, std::string_view json) {
    // Collapses any decode result to its error text, with the empty string meaning success.
    auto message = [](const auto& result) { return result ? std::string() : result.error().message(); };
    switch (kind) {
    case Kind::info:
        return message(decodeJson<WeatherDataDTO>(json));
    case Kind::snapshot:
        return message(decodeJson<WeatherData>(json));
    case Kind::daily:
        return message(decodeJson<DailyItemForecast>(json));
    case Kind::hourly:
        return message(decodeJson<HourlyItemForecast>(json));
    case Kind::location:
        return message(decodeJson<Location>(json));
    case Kind::locations:
        return message(decodeJson<LocationList>(json));
    }
    // Reached only for a value outside the enumerators, and it keeps every path returning a
    // string.
    return "unknown kind";
}

// For example, hourly("") gives {"forecast":{"hourly":[]}}.
std::string hourly(std::string_view entries) {
    return R"({"forecast":{"hourly":[)" + std::string(entries) + "]}}";
}

// Supplies source and expires, both of which the daily decoder requires (see the "missing source"
// and "null required" rows).
std::string daily(std::string_view days) {
    return R"({"source":"s","expires":"e","forecast":{"daily":[)" + std::string(days) + "]}}";
}

// KIVO_FIXTURES is the fixture directory. A missing file aborts the whole run through qFatal
// instead of failing one test.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(KIVO_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Returns its argument unchanged, so the comparison below is made against a float value.
float bits(float f) {
    return f;
}

} // namespace

namespace QTest {
// Lets QCOMPARE print std::string operands on failure. QTest takes the qstrdup copy and frees it.
template <> inline char* toString(const std::string& text) {
    return qstrdup(text.c_str());
}
} // namespace QTest

// Registering these types is what allows them as addColumn and QFETCH column types.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(std::string)

class TestJson : public QObject {
    Q_OBJECT

private slots:
    void acceptsDocuments_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<std::string>("json");

        QTest::newRow("empty info") << Kind::info << std::string("{}");
        // An explicit null for an optional record is treated the same as the key being left out.
        QTest::newRow("null reads as absent") << Kind::info << std::string(R"({"current":{"cloud":null}})");
        QTest::newRow("unknown keys skipped")
            << Kind::info
            << std::string(R"({"extra":{"deep":[1,{"x":null}]},"current":{"humidity":55,"more":"x"}})");
        // A whole value written in real notation is accepted where an integer is expected, unlike
        // 55.5 below.
        QTest::newRow("whole number written as real")
            << Kind::info << std::string(R"({"current":{"humidity":55.0}})");
        // INT64_MAX is the largest accepted integer; one more is rejected below.
        QTest::newRow("largest integer")
            << Kind::info << std::string(R"({"current":{"humidity":9223372036854775807}})");
        // Index 11 is the "s" of the source value, so removing it gives "source":"". A present but
        // empty required string is accepted.
        QTest::newRow("empty source") << Kind::daily << daily("").replace(11, 1, "");
        QTest::newRow("empty hourly list") << Kind::hourly << hourly("");
        QTest::newRow("hour without temperature") << Kind::hourly << hourly(R"({"date":"d"})");
        // Covers all six names the decoder knows, plus null, which reads as an absent name rather
        // than an unknown one.
        QTest::newRow("every pollen name")
            << Kind::daily
            << daily(R"({"date":"d","airAndPollen":[{"name":"AirQuality"},{"name":"Grass"},{"name":"Mold"},)"
                     R"({"name":"Ragweed"},{"name":"Tree"},{"name":"UVIndex"},{"name":null}]})");
        QTest::newRow("only an empty list") << Kind::locations << std::string(R"({"locationList":[]})");
        // Whitespace is allowed before and after the root object, but other trailing content is
        // not (see "second root value").
        QTest::newRow("whitespace around the root")
            << Kind::location << std::string(" \n{\"code\":\"1\"}\t\n");
        QTest::newRow("escaped key") << Kind::location << std::string("{\"c\\u006fde\":\"1\"}");
    }

    void acceptsDocuments() {
        QFETCH(Kind, kind);
        QFETCH(std::string, json);
        QCOMPARE(decodeError(kind, json), std::string());
    }

    // One bad value anywhere fails the whole document, and the message names where it is.
    void rejectsDocuments_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<std::string>("json");
        QTest::addColumn<std::string>("message");

        // Messages have the form "dotted.path: reason", with list indexes in brackets.
        QTest::newRow("fraction in an integer")
            << Kind::info << std::string(R"({"current":{"humidity":55.5}})")
            << std::string("current.humidity: expected an integer, found a fractional number");
        // The value is 2^63, one past the largest accepted integer.
        QTest::newRow("integer beyond 64 bits")
            << Kind::info << std::string(R"({"current":{"humidity":9223372036854775808}})")
            << std::string("current.humidity: integer outside the 64-bit range");
        // An exponent form is range-checked as an integer, so it gets the range error rather than
        // the fractional one.
        QTest::newRow("huge integer as exponent")
            << Kind::info << std::string(R"({"current":{"humidity":1e19}})")
            << std::string("current.humidity: integer outside the 64-bit range");
        QTest::newRow("number instead of object")
            << Kind::info << std::string(R"({"current":{"cloud":40}})")
            << std::string("current.cloud: expected an object, found a number");
        // A list the snapshot never uses is still decoded strictly. The path shows the element
        // index of the bad entry.
        QTest::newRow("string in an unused list")
            << Kind::info << std::string(R"({"hourlyForecast":[{},{"epochtime":"1765630800"}]})")
            << std::string("hourlyForecast[1].epochtime: expected a number, found a string");
        // 1e39 is above the largest float, about 3.4e38, so a float field rejects it instead of
        // narrowing it to infinity.
        QTest::newRow("real beyond 32 bits")
            << Kind::info << std::string(R"({"current":{"temperature":{"metric":{"value":1e39}}}})")
            << std::string("current.temperature.metric.value: number outside the 32-bit real range");
        // A missing required field and a null required field get different messages.
        QTest::newRow("missing source")
            << Kind::daily << std::string(R"({"expires":"e","forecast":{"daily":[]}})")
            << std::string("source: missing required field");
        QTest::newRow("null required")
            << Kind::daily << std::string(R"({"source":null,"expires":"e","forecast":{"daily":[]}})")
            << std::string("source: required field is null");
        QTest::newRow("unknown pollen name")
            << Kind::daily << daily(R"({"date":"d","airAndPollen":[{"name":"Dust"}]})")
            << std::string("forecast.daily[0].airAndPollen[0].name: unknown AirPollenName \"Dust\"");
        // Names are matched exactly; "grass" is not "Grass".
        QTest::newRow("pollen name is case-sensitive")
            << Kind::daily << daily(R"({"date":"d","airAndPollen":[{"name":"grass"}]})")
            << std::string("forecast.daily[0].airAndPollen[0].name: unknown AirPollenName \"grass\"");
        QTest::newRow("fractional hours of snow")
            << Kind::daily << daily(R"({"date":"d"},{"date":"e","night":{"hoursOfSnow":1.5}})")
            << std::string(
                   "forecast.daily[1].night.hoursOfSnow: expected an integer, found a fractional number");
        QTest::newRow("missing day date") << Kind::daily << daily(R"({"sun":{}})")
                                          << std::string("forecast.daily[0].date: missing required field");
        // The error points at the fourth entry, the only one whose temperature lacks unitType; the
        // earlier entries have no temperature at all.
        QTest::newRow("missing unitType")
            << Kind::hourly
            << hourly(R"({"date":"a"},{"date":"b"},{"date":"c"},{"date":"d","temperature":{"value":3}})")
            << std::string("forecast.hourly[3].temperature.unitType: missing required field");
        QTest::newRow("missing hourly list") << Kind::hourly << std::string(R"({"forecast":{}})")
                                             << std::string("forecast.hourly: missing required field");
        // Inside a list, null is not treated as absent; the element must be an object.
        QTest::newRow("null list element")
            << Kind::hourly << hourly("null")
            << std::string("forecast.hourly[0]: expected an object, found null");
        QTest::newRow("icon as text")
            << Kind::locations << std::string(R"({"locationList":[{"weatherIcon":"7"}]})")
            << std::string("locationList[0].weatherIcon: expected an integer, found a string");
        QTest::newRow("boolean as number")
            << Kind::daily << daily(R"({"date":"d","day":{"hasPrecipitation":1}})")
            << std::string("forecast.daily[0].day.hasPrecipitation: expected a boolean, found a number");
        // Errors that belong to no field use "(document)" as their path.
        QTest::newRow("root is an array") << Kind::location << std::string("[]")
                                          << std::string("(document): expected an object at the root");
        QTest::newRow("second root value")
            << Kind::location << std::string(R"({"code":"1"}{})")
            << std::string("(document): unexpected content after the root value");
    }

    void rejectsDocuments() {
        QFETCH(Kind, kind);
        QFETCH(std::string, json);
        QFETCH(std::string, message);
        QCOMPARE(decodeError(kind, json), message);
    }

    // Broken JSON never decodes and never crashes, whatever the decoder.
    void rejectsMalformedJson_data() {
        // Each row must fail under all six decoders, which the loop below checks.
        QTest::addColumn<std::string>("json");
        QTest::newRow("empty") << std::string("");
        QTest::newRow("blank") << std::string("   ");
        QTest::newRow("truncated") << std::string("{\"locationName\":\"Par");
        QTest::newRow("unclosed object") << std::string(R"({"current":{"humidity":5})");
        QTest::newRow("bad literal") << std::string(R"({"current":{"humidity":tru}})");
        QTest::newRow("invalid UTF-8") << std::string("{\"locationName\":\"\xff\xfe\"}");
        QTest::newRow("trailing bytes") << std::string(R"({"code":"1"} x)");
        QTest::newRow("html") << std::string("<html><body>500</body></html>");
        // The explicit length of 22 keeps the embedded NUL and the rest of the text, which the
        // char pointer constructor alone would cut off at "a".
        QTest::newRow("NUL inside") << std::string("{\"locationName\":\"a\0b\"}", 22);
    }

    void rejectsMalformedJson() {
        QFETCH(std::string, json);
        // A non-empty message is the failure signal, so any of the decoders accepting broken text
        // fails the row.
        for (Kind kind :
             {Kind::info, Kind::snapshot, Kind::daily, Kind::hourly, Kind::location, Kind::locations})
            QVERIFY2(!decodeError(kind, json).empty(), json.c_str());
    }

    // Inside sun the key "set" fills sunSet, and inside moon it fills moonSet. Keys spelled like
    // the field names ("sunSet") are unknown and skipped.
    void decodesRenamedAndNestedFields() {
        auto result = decodeJson<DailyItemForecast>(
            daily(R"({"date":"d","sun":{"rise":"r","set":"s","hours":2.5},"moon":{"sunSet":"x","set":"m"}},)"
                  R"({"date":"e","sun":{"sunSet":"ignored"}})"));
        QVERIFY(result);
        const auto& days = result->forecast.daily;
        QCOMPARE(days.size(), std::size_t(2));
        QCOMPARE(days[0].sun->sunSet, Text("s"));
        QCOMPARE(days[0].sun->hours, Real(2.5));
        QCOMPARE(days[0].moon->moonSet, Text("m"));
        QVERIFY(!days[1].sun->sunSet); // the field's own name is not its key
    }

    // 21.4 is read as a double and narrowed, so it must equal the float literal 21.4f exactly.
    void narrowsToFloat() {
        auto result =
            decodeJson<WeatherDataDTO>(R"({"current":{"temperature":{"metric":{"value":21.4,"unit":"C"}}}})");
        QVERIFY(result);
        QCOMPARE(*result->current->temperature->metric->value, bits(21.4f));
    }

    // Decodes the fixture, spot-checks two values, then requires the encoding to be stable:
    // re-encoding the decoded encoding gives identical text, and the two decoded snapshots compare
    // equal.
    void snapshotFixtureRoundTrips() {
        const QByteArray json = fixture("snapshot.json");
        auto first = decodeJson<WeatherData>(std::string_view(json.constData(), json.size()));
        QVERIFY2(first, first ? "" : first.error().message().c_str());
        QCOMPARE(first->hourlyForecast->forecast.hourly.size(), std::size_t(3));
        QCOMPARE(first->dailyForecast->forecast.daily[0].night->hoursOfPrecipitation, Real(1.5));

        const std::string encoded = encodeJson(*first);
        auto second = decodeJson<WeatherData>(encoded);
        QVERIFY(second);
        QCOMPARE(encodeJson(*second), encoded); // canonical form is a fixed point
        QVERIFY(*second == *first);
    }

    // Reals come back bit for bit, including values with no short decimal form.
    void realsRoundTripExactly() {
        // -0.0f is told apart from 0 only by memcmp. 1e-45f is the smallest denormal float,
        // 3.4028235e38f is the largest float, and 16777217.0f is already rounded to 16777216 by
        // the literal.
        const float floats[] = {21.4f, -0.0f, 1e-45f, 3.4028235e38f, 0.1f, -17.77f, 16777217.0f};
        // 1e300 and 5e-324 lie outside the float range, so they only survive if the double path
        // never narrows; 5e-324 is the smallest denormal double.
        const double doubles[] = {0.1, 1.5, 1e300, 5e-324, -2.718281828459045, 1234567.0};
        for (float f : floats) {
            WeatherData data;
            data.current.emplace().temperature.emplace().metric = UnitData{f, "C"};
            auto back = decodeJson<WeatherData>(encodeJson(data));
            QVERIFY(back);
            const float got = *back->current->temperature->metric->value;
            // The comparison is bitwise, because == would accept -0.0 for 0.0. On failure the
            // encoded text is printed.
            QVERIFY2(std::memcmp(&got, &f, sizeof f) == 0, encodeJson(data).c_str());
        }
        for (double d : doubles) {
            WeatherData data;
            data.dailyForecast.emplace().forecast.daily.push_back(
                DailyItem{"d", Sun{{}, {}, d}, {}, {}, {}, {}, {}, {}});
            auto back = decodeJson<WeatherData>(encodeJson(data));
            QVERIFY(back);
            const double got = *back->dailyForecast->forecast.daily[0].sun->hours;
            QVERIFY2(std::memcmp(&got, &d, sizeof d) == 0, encodeJson(data).c_str());
        }
    }

    // 21.4f must print as 21.4, the shortest text that reads back to the same float, and not as
    // its double widening. The empty unit is omitted.
    void writesShortestReals() {
        WeatherData data;
        data.current.emplace().temperature.emplace().metric = UnitData{21.4f, {}};
        QCOMPARE(encodeJson(data), std::string(R"({"current":{"temperature":{"metric":{"value":21.4}}}})"));
    }

    // Only present fields are written, and the decoded result compares equal to the original.
    void leavesAbsentFieldsOut() {
        WeatherData data;
        data.expires = "2026-12-13T14:40:00.000+0100";
        data.current.emplace().humidity = 40;
        QCOMPARE(encodeJson(data),
                 std::string(R"({"expires":"2026-12-13T14:40:00.000+0100","current":{"humidity":40}})"));
        QVERIFY(*decodeJson<WeatherData>(encodeJson(data)) == data);

        Location place;
        place.code = "623";
        place.locationName = "Paris";
        // Keys come out in a fixed order, not in assignment order: locationName is written before
        // code even though code was set first.
        QCOMPARE(encodeJson(place), std::string(R"({"locationName":"Paris","code":"623"})"));
        QCOMPARE(encodeJson(Location{}), std::string("{}"));
    }

    void escapesText() {
        Location place;
        // The s suffix keeps the embedded NUL and everything after it in the string.
        place.locationName = std::string("a\"b\\c\n\t\x01\x1f\0/ Zürich 東京 \x7f"s);
        const std::string json = encodeJson(place);
        QCOMPARE(
            json,
            std::string("{\"locationName\":\"a\\\"b\\\\c\\n\\t\\u0001\\u001f\\u0000/ Zürich 東京 \x7f\"}"));
        auto back = decodeJson<Location>(json);
        QVERIFY(back);
        QCOMPARE(back->locationName, place.locationName);
    }

    // Rows expect equality to depend only on id, name, code, type and provider, ignoring
    // temperature, icon, local time and country.
    void locationEquality_data() {
        QTest::addColumn<bool>("equal");
        QTest::addColumn<Location>("other");
        // This base must match the one rebuilt in locationEquality, since each row is compared
        // against that copy.
        Location base;
        base.locationName = "Paris";
        base.code = "623";
        base.provider = "accuweather";
        base.locationType = "City";
        base.id = "a1";

        // Returns a copy of base with one change applied, so each row differs from base in only
        // the fields it names.
        auto with = [&](auto change) {
            Location copy = base;
            change(copy);
            return copy;
        };
        QTest::newRow("same") << true << base;
        QTest::newRow("other temperature") << true << with([](Location& l) {
            l.temperature.emplace().current.emplace().metric = UnitData{3.0f, "C"};
        });
        QTest::newRow("other icon, time, country") << true << with([](Location& l) {
            l.weatherIcon = 7;
            l.weatherIconText = "Cloudy";
            l.localTime = "12:00";
            l.locationCountry = CountryDetails{"FR", "France"};
        });
        QTest::newRow("other id") << false << with([](Location& l) { l.id = "a2"; });
        // A missing id is unequal to a present one, not treated as a wildcard.
        QTest::newRow("absent id") << false << with([](Location& l) { l.id.reset(); });
        QTest::newRow("other name") << false << with([](Location& l) { l.locationName = "Paris 1er"; });
        QTest::newRow("other code") << false << with([](Location& l) { l.code = "624"; });
        QTest::newRow("other type") << false << with([](Location& l) { l.locationType = "PostalCode"; });
        QTest::newRow("other provider") << false << with([](Location& l) { l.provider.reset(); });
    }

    void locationEquality() {
        QFETCH(bool, equal);
        QFETCH(Location, other);
        Location base;
        base.locationName = "Paris";
        base.code = "623";
        base.provider = "accuweather";
        base.locationType = "City";
        base.id = "a1";
        // Both operand orders are checked, so equality must be symmetric.
        QCOMPARE(base == other, equal);
        QCOMPARE(other == base, equal);
    }

    // Hourly documents are equal when their entries' dates match, regardless of icon or uvIndex,
    // and a different number of entries makes them unequal. Daily documents ignore day details but
    // still compare expires.
    void forecastEqualityFollowsDates() {
        auto a = decodeJson<HourlyItemForecast>(hourly(R"({"date":"1","icon":3},{"date":"2"})"));
        auto b = decodeJson<HourlyItemForecast>(hourly(R"({"date":"1","icon":4},{"date":"2","uvIndex":3})"));
        auto c = decodeJson<HourlyItemForecast>(hourly(R"({"date":"1"})"));
        QVERIFY(*a == *b);
        QVERIFY(!(*a == *c));

        auto d1 = decodeJson<DailyItemForecast>(daily(R"({"date":"1","day":{"icon":1}})"));
        auto d2 = decodeJson<DailyItemForecast>(daily(R"({"date":"1","day":{"icon":2}})"));
        QVERIFY(*d1 == *d2);
        DailyItemForecast d3 = *d2;
        d3.expires = "later";
        QVERIFY(!(*d1 == d3));
    }

    void assemblesSnapshot() {
        auto info = decodeJson<WeatherDataDTO>(
            R"({"expires":"x","locationName":"Paris","locationType":"City","current":{"humidity":5},)"
            R"("hourlyForecast":[{"datetime":"d"}],"dailyForecast":[]})");
        QVERIFY(info);
        auto hourlyDoc = decodeJson<HourlyItemForecast>(hourly(R"({"date":"1"})"));

        // The location name comes from the second argument, "12345", and not from the info
        // answer's "Paris". Passing nullopt for the daily document leaves dailyForecast absent
        // even though the info answer had a daily list.
        WeatherData data = assembleWeatherData(*info, "12345", std::nullopt, *hourlyDoc);
        QCOMPARE(data.locationName, Text("12345"));
        QCOMPARE(data.expires, Text("x"));
        // Expires, location type and current conditions are taken from the info answer.
        QCOMPARE(data.locationType, Text("City"));
        QCOMPARE(data.current->humidity, Integer(5));
        QVERIFY(!data.dailyForecast);
        QVERIFY(data.hourlyForecast == *hourlyDoc);
        // The info answer's own short lists are not part of the snapshot's JSON.
        QVERIFY(encodeJson(data).find("datetime") == std::string::npos);
    }
};

// Runs under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
