/*
 * Checks how numeric weather icon codes map to presentation resources: the condition icon, the
 * background still, the card background, the looping video with its gradient and loop length in
 * seconds, and a text phrase. Each data function fills a table of named rows, and its paired slot
 * fetches the columns and compares them with the catalogue functions. Codes outside the table fall
 * back to the sunny resources. The file also checks that video equality includes the loop length,
 * that the condition text chooses between phrase and provider text, and the sizes of the resource
 * lists.
 */
#include "present/condition_catalogue.h"

#include <QTest>

using namespace kivo;
using namespace kivo::present;

class ConditionCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void phrases_data();
    void phrases();
    void videoEquality();
    void conditionText_data();
    void conditionText();
    void resourceSets();
};

void ConditionCatalogueTest::rows_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("still");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("video");
    QTest::addColumn<int>("gradient");
    QTest::addColumn<double>("loop");
    // Builds one named row, storing the gradient as an int because the column is an int and rows()
    // compares it the same way.
    auto row = [](const char* name, qint64 code, const char* icon, const char* still, const char* card,
                  const char* video, CustomGradient gradient, double loop) {
        QTest::newRow(name) << code << QString(icon) << QString(still) << QString(card) << QString(video)
                            << int(gradient) << loop;
    };
    using G = CustomGradient;
    row("1", 1, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6);
    row("3", 3, "partlySunnyIcon", "Sunny", "Sunny_compressed", "Mostly Sunny", G::sunny, 6);
    row("4", 4, "intermittentCloudsDayIcon", "Partly cloudy", "Partly cloudy_compressed", "Partly cloudy",
        G::cloudyDay, 6);
    row("6 video differs from still", 6, "mostlyCloudyDayIcon", "Partly cloudy", "Partly cloudy_compressed",
        "Mostly Cloudy", G::cloudyDay, 6);
    row("8", 8, "drearyOvercastIcon", "Grey Cloudy", "Grey_cloudy_compressed", "Grey Cloudy", G::cloudyNight,
        6);
    // Codes 9 and 10 keep the sunny icon but use every rain resource, so the icon and the
    // background lookups fall back independently.
    row("9 unassigned over rain", 9, "sunnyIcon", "Rain", "Rain_compressed", "Rain", G::rainyDay, 2);
    row("10 unassigned over rain", 10, "sunnyIcon", "Rain", "Rain_compressed", "Rain", G::rainyDay, 2);
    row("11", 11, "fogIcon", "Fog", "Fog_compressed", "Fog", G::foggyNight, 5);
    row("17", 17, "partlySunnyWithTStormsIcon", "Thunder", "Thunder_compressed", "Thunder", G::rainyDay, 4);
    row("19 rain still, flurries video", 19, "flurriesIcon", "Rain", "Rain_compressed", "Flurries",
        G::flurries, 4);
    row("20", 20, "mostlyCloudyWithFlurriesDayIcon", "Rain", "Rain_compressed", "Rain", G::rainyDay, 2);
    row("22", 22, "snowIcon", "Snow", "Snow_compressed", "Snow", G::flurries, 2);
    row("23", 23, "mostlyCloudyWithSnowDayIcon", "Soft snow", "Soft snow_compressed", "Soft snow",
        G::flurries, 3);
    row("24", 24, "iceIcon", "Ice", "Ice_compressed", "Ice", G::stormyNight, 3);
    row("26", 26, "freezingRainIcon", "Rain and snow", "RainAndSnow_compressed", "Rain and snow",
        G::rainAndSnowDay, 2);
    row("27 unassigned", 27, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6);
    row("31", 31, "coldIcon", "Ice", "Ice_compressed", "Ice", G::stormyNight, 3);
    row("32", 32, "windyIcon", "Windy", "Windy_compressed", "Windy", G::sunny, 4);
    row("33", 33, "clearIcon", "Night", "Night_compressed", "Clear Night", G::night, 6);
    row("34", 34, "mostlyClearIcon", "Night cloudy", "Night cloudy_compressed", "Mostly Clear Night",
        G::night, 6);
    row("38 five-second loop", 38, "mostlyCloudyNightIcon", "Night cloudy", "Night cloudy_compressed",
        "Mostly Cloudy Night", G::cloudyNight, 5);
    row("40", 40, "mostlyCloudyWithShowersNightIcon", "Night rain", "Night rain_compressed", "Night rain",
        G::stormyNight, 2);
    row("42", 42, "mostlyCloudyWithTStormsNightIcon", "Night Thunder", "Night Thunder_compressed",
        "Night Thunder", G::stormyNight, 4);
    row("43", 43, "mostlyCloudyWithFlurriesNightIcon", "Night", "Night_compressed", "Night", G::night, 3);
    row("44 three columns disagree", 44, "mostlyCloudyWithSnowNightIcon", "Night cloudy", "Night_compressed",
        "Night", G::night, 3);
    // Code 0, a negative code, 45 and the largest qint64 all expect exactly what code 1 gives,
    // including the six-second loop, so every lookup has a default for codes outside its table
    // rather than failing.
    row("0", 0, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6);
    row("negative", -3, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6);
    row("45", 45, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6);
    row("huge", std::numeric_limits<qint64>::max(), "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny",
        G::sunny, 6);
}

// One lookup per catalogue function; fileName() appends ".mp4" to the clip name unchanged, so
// "Mostly Sunny" becomes "Mostly Sunny.mp4" with its space kept.
void ConditionCatalogueTest::rows() {
    QFETCH(qint64, code);
    QFETCH(QString, icon);
    QFETCH(QString, still);
    QFETCH(QString, card);
    QFETCH(QString, video);
    QFETCH(int, gradient);
    QFETCH(double, loop);
    QCOMPARE(conditionIcon(code), icon);
    QCOMPARE(backgroundStill(code), still);
    QCOMPARE(cardBackground(code), card);
    const LoopingVideo clip = LoopingVideo::forIconCode(code);
    QCOMPARE(clip.name, video);
    QCOMPARE(int(clip.gradient), gradient);
    QCOMPARE(clip.duration, loop);
    QCOMPARE(clip.fileName(), video + ".mp4");
}

// A null QString marks "no phrase"; QString() is null while QString("") is not, and phrases()
// relies on that distinction.
void ConditionCatalogueTest::phrases_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("phrase"); // null: no phrase
    QTest::newRow("1") << qint64(1) << QString("Sunny");
    QTest::newRow("4 capitalised") << qint64(4) << QString("Intermittent Clouds");
    QTest::newRow("8") << qint64(8) << QString("Dreary (Overcast)");
    QTest::newRow("9") << qint64(9) << QString();
    QTest::newRow("10") << qint64(10) << QString();
    QTest::newRow("15") << qint64(15) << QString("T-storms");
    QTest::newRow("27") << qint64(27) << QString();
    QTest::newRow("28") << qint64(28) << QString();
    QTest::newRow("36 night twin of 4") << qint64(36) << QString("Intermittent Clouds");
    QTest::newRow("44") << qint64(44) << QString("Mostly cloudy with snow");
    QTest::newRow("0") << qint64(0) << QString();
    QTest::newRow("45") << qint64(45) << QString();
}

void ConditionCatalogueTest::phrases() {
    QFETCH(qint64, code);
    QFETCH(QString, phrase);
    const auto found = conditionPhrase(code);
    // The optional must be present exactly when the row names a phrase, and the text is compared
    // only when it is.
    QCOMPARE(found.has_value(), !phrase.isNull());
    if (found)
        QCOMPARE(*found, phrase);
}

void ConditionCatalogueTest::videoEquality() {
    // Code 30 yields the same clip as code 1, and both equal the sunny default.
    QVERIFY(LoopingVideo::forIconCode(1) == LoopingVideo::forIconCode(30));
    QVERIFY(LoopingVideo::forIconCode(1) == LoopingVideo::sunnyDefault());
    // Same clip and gradient, different loop length: the player must reload.
    QVERIFY(!(LoopingVideo::forIconCode(43) == LoopingVideo{"Night", 6, CustomGradient::night}));
    QVERIFY(!(LoopingVideo::forIconCode(7) == LoopingVideo{"Grey Cloudy", 6, CustomGradient::cloudyDay}));
}

// Covers precedence: the catalogue phrase for a code beats the provider text, a code without a
// phrase falls back to the provider text, no code uses the provider text as given, and neither
// gives an empty string.
void ConditionCatalogueTest::conditionText_data() {
    QTest::addColumn<qint64>("code"); // -1: no code
    QTest::addColumn<QString>("providerText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("phrase wins over provider text") << qint64(1) << "Bright"
                                                    << "Sunny";
    QTest::newRow("unassigned code uses provider text") << qint64(9) << "Some drizzle"
                                                        << "Some drizzle";
    QTest::newRow("no code, known provider text") << qint64(-1) << "Sunny"
                                                  << "Sunny";
    QTest::newRow("no code, no text") << qint64(-1) << QString() << "";
}

void ConditionCatalogueTest::conditionText() {
    QFETCH(qint64, code);
    QFETCH(QString, providerText);
    QFETCH(QString, expected);
    // Starts from a default CurrentWeather and assigns only the fields a row supplies, so the "no
    // code" and "no text" rows exercise the unset fields.
    CurrentWeather current;
    if (code >= 0)
        current.weatherIcon = code;
    if (!providerText.isNull())
        current.weatherIconText = providerText.toStdString();
    QCOMPARE(present::conditionText(current), expected);
}

// Counts of the distinct names each list returns; adding, removing or merging a resource anywhere
// in the catalogue changes these numbers.
void ConditionCatalogueTest::resourceSets() {
    QCOMPARE(allConditionIcons().size(), 40); // 9, 10, 27 and 28 reuse the sunny icon
    QCOMPARE(allBackgroundStills().size(), 15);
    QCOMPARE(allCardBackgrounds().size(), 15);
    QCOMPARE(allVideoNames().size(), 21);
}

// Generates a main that runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ConditionCatalogueTest)
#include "condition_catalogue_test.moc"
