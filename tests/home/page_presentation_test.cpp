// The home page's header and the saved-location card as the screens bind to them: which code, fallback
// and text each value takes, and that they follow unit and language changes by themselves.

#include "home/page_presentation.h"
#include "page_fixtures.h"
#include "platform/locale_facts.h"
#include "present/language_manager.h"
#include "support/in_memory_preferences.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivo;
using namespace kivo::home;

namespace {
using test::deg;
using test::kNow;
using test::lisbon;
using test::lisbonPlace;

} // namespace

// Each test function builds its own preferences, language manager and presentation. Only the
// device's locale facts live across a test function, held in m_device so they can be replaced
// before each one.
class PagePresentationTest : public QObject {
    Q_OBJECT
    std::optional<platform::ScopedLocaleFacts> m_device;

private slots:
    // QtTest runs init before every test function, so each starts from the same en_GB formatting
    // in the Europe/Lisbon zone, whatever the machine's own settings are.
    void init() { m_device.emplace(platform::localeFactsFor("en_GB", "Europe/Lisbon")); }
    // cleanup runs after every test function and destroys the scoped facts, so the next init's
    // emplace starts from an empty optional.
    void cleanup() { m_device.reset(); }

    void homePage() {
        test::InMemoryPreferences prefs;
        present::LanguageManager language;
        HomePagePresentation page(prefs, language);
        // The spy is attached before setPage so that the emission caused by loading the page
        // itself is counted.
        QSignalSpy spy(&page, &HomePagePresentation::headerChanged);
        page.setPage(lisbon(), lisbonPlace(), kNow);
        // One setPage call emits headerChanged exactly once, not once per value that changed.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(page.name(), "Lisbon");
        QCOMPARE(page.temperatureText(), "21" + deg);
        QCOMPARE(page.conditionText(), "Partly sunny");
        QCOMPARE(page.iconName(), "partlySunnyIcon");
        // The still image and the background video take names of their own ("Sunny", "Mostly
        // Sunny.mp4") rather than the name behind the icon, so they are checked separately from
        // iconName.
        QCOMPARE(page.stillName(), "Sunny");
        QCOMPARE(page.video()["file"].toString(), "Mostly Sunny.mp4");
        // These counts come from the Lisbon fixture: 16 hours, 3 days and 10 tiles.
        QCOMPARE(page.hourly()->count(), 16);
        QCOMPARE(page.week()->count(), 3);
        QCOMPARE(page.tiles()->count(), 10);
        // hourlyTitle is read through the Qt property system, the way a QML binding reads it,
        // rather than through a C++ getter.
        QCOMPARE(page.property("hourlyTitle").toString(), "Hourly Forecast");
    }

    // Without current conditions the icon falls back to the place's code, the background does not.
    void homePageWithoutConditions() {
        test::InMemoryPreferences prefs;
        present::LanguageManager language;
        HomePagePresentation page(prefs, language);
        WeatherData data = lisbon();
        // Only the current conditions are dropped; the forecast and the place record stay.
        data.current.reset();
        page.setPage(data, lisbonPlace(), kNow);
        // With no current conditions the temperature falls back to another value from the
        // remaining data, 20 rather than the 21 from current conditions.
        QCOMPARE(page.temperatureText(), "20" + deg);
        QCOMPARE(page.iconName(), "intermittentCloudsDayIcon");
        QCOMPARE(page.stillName(), "Sunny");
        QCOMPARE(page.header().video, present::LoopingVideo::sunnyDefault());
        // With no data and no place there is nothing left to fall back on: the text is the bare
        // degree sign and the icon is sunnyIcon.
        page.setPage(WeatherData{}, std::nullopt, kNow);
        QCOMPARE(page.temperatureText(), deg);
        QCOMPARE(page.iconName(), "sunnyIcon");
    }

    void headerFollowsUnitsAndLanguage() {
        test::InMemoryPreferences prefs;
        present::LanguageManager language;
        HomePagePresentation page(prefs, language);
        page.setPage(lisbon(), lisbonPlace(), kNow);
        // Here the spy is attached after the first setPage, so only emissions caused by the
        // preference and language changes below are counted.
        QSignalSpy spy(&page, &HomePagePresentation::headerChanged);
        // A preference the header does not show causes no emission.
        prefs.setIsFirstLaunch(false);
        QCOMPARE(spy.count(), 0);
        prefs.setTemperatureUnit(TempUnit::fahrenheit);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(page.temperatureText(), "71" + deg);
        language.setLanguage("fr");
        QCOMPARE(spy.count(), 2);
        QCOMPARE(page.conditionText(), QString::fromUtf8("Partiellement ensoleillé"));
    }

    // Each row chooses which inputs the card receives and gives the subtitle, icon, high, low and
    // background it must show.
    void card_data() {
        QTest::addColumn<bool>("withData");
        QTest::addColumn<bool>("withPlace");
        QTest::addColumn<bool>("currentLocation");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("background");
        QTest::newRow("saved place") << true << true << false << "14:20"
                                     << "partlySunnyIcon"
                                     << "22" + deg << "13" + deg << "Sunny_compressed";
        // Marking the card as the device's own place replaces the time subtitle with "My
        // Location"; the other values are unchanged.
        QTest::newRow("device's place") << true << true << true << "My Location"
                                        << "partlySunnyIcon"
                                        << "22" + deg << "13" + deg << "Sunny_compressed";
        // With the place record alone, the icon and background come from the record's code, while
        // high and low still show the same values as with full data.
        QTest::newRow("place record only") << false << true << false << "14:20"
                                           << "intermittentCloudsDayIcon"
                                           << "22" + deg << "13" + deg << "Partly cloudy_compressed";
        // With nothing known, the background is "Sunny" without the "_compressed" suffix the other
        // rows carry.
        QTest::newRow("nothing known") << false << false << false << ""
                                       << "sunnyIcon" << deg << deg << "Sunny";
    }
    void card() {
        QFETCH(bool, withData);
        QFETCH(bool, withPlace);
        QFETCH(bool, currentLocation);
        test::InMemoryPreferences prefs;
        present::LanguageManager language;
        LocationCardPresentation card(prefs, language);
        card.setCard(withData ? lisbon() : WeatherData{},
                     withPlace ? std::optional(lisbonPlace()) : std::nullopt, currentLocation);
        // QTEST compares against the current row's column of that name.
        QTEST(card.subtitle(), "subtitle");
        QTEST(card.iconName(), "icon");
        QTEST(card.high(), "high");
        QTEST(card.low(), "low");
        QTEST(card.background(), "background");
    }
};

// QTEST_GUILESS_MAIN builds the test's main around a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(PagePresentationTest)
#include "page_presentation_test.moc"
