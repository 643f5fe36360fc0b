// The settings flow and the unit screen: the option texts, the pickers starting at the stored choices
// and writing the right preference keys, and the home pages redrawing when a unit changes.

#include "home_test_bench.h"
#include "platform/sqlite_defaults_store.h"
#include "screen_support.h"
#include "support/full_disk.h"
#include "unit_settings.h"

#include <QSignalSpy>

#include <cmath>

Q_IMPORT_QML_PLUGIN(Kivo_SettingsPlugin)

using namespace kivo;
using namespace kivo::test;
using namespace kivo::screens;
using Status = platform::LocationAuthorizationStatus;

namespace {

const platform::GeoCoordinate kLisbon{38.7223, -9.1393};

// The contrast ratio of two colours as legibility guidelines measure it (1 alike, 21 black on white).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::unique_ptr<QQuickView> showSettings(KeyValueStorageProtocol& preferences, QVariantMap properties = {},
                                         QSize size = {390, 844}) {
    properties.insert(QStringLiteral("preferences"), QVariant::fromValue(&preferences));
    return showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Settings/SettingsView.qml")),
                   properties, size);
}

QString storeFile(const HomeBench& bench) {
    return bench.dataDir.filePath(platform::kStandardStoreFile);
}

QQuickItem* pickerOf(QQuickView& view, int row) {
    return findIn(findItem(view, qPrintable(QStringLiteral("unitRow%1").arg(row))),
                  QStringLiteral("unitPicker"));
}

// Picks an option from the keyboard as the user can: the menu opens on the picker, the arrows move the
// highlight and Return takes the highlighted unit. The picker changes its own selection first, then
// reports the choice, as it does for a tap.
bool pickWithKeys(QQuickView& view, QQuickItem* picker, int option) {
    auto* popup = picker->property("popup").value<QObject*>();
    picker->forceActiveFocus();
    QTest::keyClick(&view, Qt::Key_Space);
    if (!popup || !QTest::qWaitFor([&] { return popup->property("opened").toBool(); }))
        return false;
    const int from = picker->property("highlightedIndex").toInt();
    for (int i = from; i < option; ++i)
        QTest::keyClick(&view, Qt::Key_Down);
    for (int i = from; i > option; --i)
        QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !popup->property("visible").toBool(); });
}

// Stands for the app behind the settings page: when it follows, each choice handed on becomes the page's
// value at once, as a saved choice does; when it does not, the choice was not kept.
class ChoiceHost : public QObject {
    Q_OBJECT
public:
    ChoiceHost(QObject* page, QString property)
        : m_page(page)
        , m_property(std::move(property)) {}
    bool follows = false;

public slots:
    void take(const QVariant& value) {
        if (follows)
            m_page->setProperty(qPrintable(m_property), value);
    }
    void takeText(const QString& value) { take(value); }
    void takeFlag(bool value) { take(value); }

private:
    QObject* m_page;
    QString m_property;
};

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

private slots:
    void wordsAreCapitalized_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capitalized");
        QTest::newRow("km") << "km"
                            << "Km";
        QTest::newRow("hPa") << "hPa"
                             << "Hpa";
        QTest::newRow("mb") << "mb"
                            << "Mb";
        QTest::newRow("two words") << "miles per hour"
                                   << "Miles Per Hour";
        QTest::newRow("after a slash") << "km/h"
                                       << "Km/H";
        // The masculine ordinal sign is a letter: it starts the word, which then continues lower-case.
        QTest::newRow("ordinal sign") << "\u00BAC"
                                      << "\u00BAc";
        QTest::newRow("empty") << ""
                               << "";
    }
    void wordsAreCapitalized() {
        QFETCH(QString, text);
        QTEST(capitalizedWords(text), "capitalized");
    }

    void theRowsReadAsTheUnitsDo_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("wind") << 0 << "Wind Speed"
                              << "wind" << QStringList{"Km/h", "Mi/h"};
        QTest::newRow("temperature") << 1 << "Temperature"
                                     << "thermometer.medium" << QStringList{"\u00BAc", "\u00BAf"};
        QTest::newRow("pressure") << 2 << "Pressure"
                                  << "gauge" << QStringList{"Mb", "Hpa"};
        QTest::newRow("visibility") << 3 << "Visibility"
                                    << "eye" << QStringList{"Km", "Mi"};
    }
    void theRowsReadAsTheUnitsDo() {
        QFETCH(int, row);
        UnitSettings units;
        QTEST(units.title(row), "title");
        QTEST(units.symbol(row), "symbol");
        QTEST(units.options(row), "options");
    }

    // Each picker writes its own key: true for the first case, false for the second; reopening the
    // screen shows the stored choice.
    void aPickerWritesItsPreferenceKey_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::newRow("wind speed") << 0 << "windSpeedIsMetric";
        QTest::newRow("temperature") << 1 << "temperatureUnitIsMetric";
        QTest::newRow("pressure") << 2 << "pressureUnitIsMetric";
        QTest::newRow("visibility") << 3 << "visibilityUnitIsMetric";
    }
    void aPickerWritesItsPreferenceKey() {
        QFETCH(int, row);
        QFETCH(QString, key);
        HomeBench bench;
        KeyValueStorageProtocol& prefs = *bench.storage;
        for (const int option : {1, 0}) {
            auto view = showSettings(prefs);
            QVERIFY(view);
            QMetaObject::invokeMethod(view->rootObject(), "openUnits");
            QQuickItem* picker = nullptr;
            QTRY_VERIFY((picker = pickerOf(*view, row)));
            QCOMPARE(picker->property("currentIndex").toInt(), 1 - option);

            QSignalSpy changes(&prefs, &KeyValueStorageProtocol::changed);
            QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, option));
            QCOMPARE(changes.count(), 1);
            QCOMPARE(changes.first().first().toString(), key);
            UnitSettings reader;
            reader.setPreferences(&prefs);
            QCOMPARE(reader.selected(row), option);
            QCOMPARE(picker->property("currentIndex").toInt(), option);
        }
    }

    // A unit choice redraws the pages' texts at once.
    void theHomePagesRedrawWhenAUnitChanges() {
        HomeBench bench;
        bench.storage->setTemperatureUnit(TempUnit::centigrades);
        home::HomeViewModel& vm = bench.startAt(kLisbon);
        QVERIFY(vm.favourite(0) && vm.favourite(0)->weatherData);
        auto* pages = vm.favouriteLocationsModel();
        const QString before = pages->get(0).value(QStringLiteral("temperature")).toString();
        QSignalSpy redraws(pages, &QAbstractItemModel::dataChanged);

        UnitSettings units;
        units.setPreferences(vm.preferencesStore());
        units.select(int(UnitSettings::Row::temperature), 1);
        QVERIFY(!redraws.isEmpty());
        const QString after = pages->get(0).value(QStringLiteral("temperature")).toString();
        QVERIFY2(before != after, qPrintable(before + " / " + after));
    }

    // On a full disk a unit choice is not kept: the row reads the stored choice again, the pages keep their
    // units, and the screen's model says the change was not saved until a later choice is.
    void aChoiceTheStoreCannotKeepIsNotShownAsMade_data() { aPickerWritesItsPreferenceKey_data(); }
    void aChoiceTheStoreCannotKeepIsNotShownAsMade() {
        QFETCH(int, row);
        QFETCH(QString, key);
        HomeBench bench;
        QVERIFY(bench.storage->store().set(platform::DefaultsValue(true), key));
        home::HomeViewModel& vm = bench.startAt(kLisbon);
        QVERIFY(vm.favourite(0) && vm.favourite(0)->weatherData);
        auto* pages = vm.favouriteLocationsModel();
        const QVariantMap before = pages->get(0);

        UnitSettings units;
        units.setPreferences(vm.preferencesStore());
        QSignalSpy republished(&units, &UnitSettings::selectionChanged);
        QSignalSpy failures(&units, &UnitSettings::saveFailedChanged);
        {
            FullDisk full(storeFile(bench));
            QVERIFY(full.ok());
            QVERIFY(!units.select(row, 1));
        }
        QCOMPARE(units.selected(row), 0);
        QVERIFY(units.saveFailed());
        QCOMPARE(failures.count(), 1);
        QVERIFY(!republished.isEmpty());
        QCOMPARE(pages->get(0), before);
        QCOMPARE(bench.storage->store().object(key), std::optional(platform::DefaultsValue(true)));

        // With room again the same choice is kept and the note goes.
        QVERIFY(units.select(row, 1));
        QCOMPARE(units.selected(row), 1);
        QVERIFY(!units.saveFailed());
        QCOMPARE(failures.count(), 2);
    }

    // On screen: the picker goes back to the stored unit and a short note under the rows says the change
    // was not saved; the next choice that is kept takes the note away.
    void theUnitScreenShowsWhatTheStoreHolds() {
        HomeBench bench;
        KeyValueStorageProtocol& prefs = *bench.storage;
        QVERIFY(prefs.setTemperatureUnit(TempUnit::centigrades));
        auto view = showSettings(prefs);
        QVERIFY(view);
        QMetaObject::invokeMethod(view->rootObject(), "openUnits");
        QQuickItem* picker = nullptr;
        QTRY_VERIFY((picker = pickerOf(*view, 1)));
        const auto noteShown = [&] {
            QQuickItem* note = findItem(*view, "unitSaveFailure");
            return note && note->isVisible();
        };
        QVERIFY(!noteShown());
        {
            FullDisk full(storeFile(bench));
            QVERIFY(full.ok());
            QVERIFY(pickWithKeys(*view, picker, 1));
        }
        QCOMPARE(prefs.temperatureUnit(), TempUnit::centigrades);
        QCOMPARE(picker->property("currentIndex").toInt(), 0);
        QCOMPARE(picker->property("displayText").toString(), QStringLiteral("\u00BAc"));
        QVERIFY(noteShown());
        QQuickItem* note = findItem(*view, "unitSaveFailure");
        QCOMPARE(note->property("text").toString(), QStringLiteral("The change could not be saved."));

        QVERIFY(pickWithKeys(*view, picker, 1));
        QCOMPARE(prefs.temperatureUnit(), TempUnit::fahrenheit);
        QCOMPARE(picker->property("currentIndex").toInt(), 1);
        QVERIFY(!noteShown());
    }

    // A language or privacy choice the app did not keep (it could not be saved) leaves the page showing
    // the kept value, with a short note under the section until a later choice is kept.
    void aSettingTheAppDidNotKeepIsNotShownAsMade_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("section");
        QTest::newRow("language") << "language_fr"
                                  << "language" << QByteArray(SIGNAL(languageChosen(QString))) << "language";
        QTest::newRow("analytics") << "analyticsSwitch"
                                   << "analyticsConsent" << QByteArray(SIGNAL(analyticsConsentToggled(bool)))
                                   << "privacy";
        QTest::newRow("location") << "locationSwitch"
                                  << "locationUse" << QByteArray(SIGNAL(locationUseToggled(bool))) << "privacy";
    }
    void aSettingTheAppDidNotKeepIsNotShownAsMade() {
        QFETCH(QString, item);
        QFETCH(QString, property);
        QFETCH(QByteArray, signal);
        QFETCH(QString, section);
        HomeBench bench;
        QVariantList languages;
        for (const char* code : {"en", "fr", "de"})
            languages << QVariantMap{{QStringLiteral("code"), QString::fromLatin1(code)},
                                     {QStringLiteral("name"), QString::fromLatin1(code)}};
        auto view = showSettings(*bench.storage, {{QStringLiteral("languages"), languages},
                                                  {QStringLiteral("language"), QStringLiteral("en")}});
        QVERIFY(view);
        QQuickItem* root = view->rootObject();
        ChoiceHost host(root, property);
        QVERIFY(connect(root, signal.constData(), &host,
                        signal.contains("QString") ? SLOT(takeText(QString)) : SLOT(takeFlag(bool))));
        const QVariant before = root->property(qPrintable(property));
        QQuickItem* target = findItem(*view, qPrintable(item));
        QVERIFY(target);
        if (QQuickItem* toggle = findIn(target, QStringLiteral("switch")))
            target = toggle;
        const auto noteShown = [&] {
            QQuickItem* note = findItem(*view, qPrintable(QStringLiteral("unsavedNote_") + section));
            return note && note->isVisible();
        };
        QVERIFY(!noteShown());

        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(target));
        QCOMPARE(root->property(qPrintable(property)), before);
        if (target->objectName() == QStringLiteral("switch"))
            QCOMPARE(target->property("checked"), before);
        QVERIFY(noteShown());

        host.follows = true;
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(target));
        QVERIFY(root->property(qPrintable(property)) != before);
        if (target->objectName() == QStringLiteral("switch"))
            QCOMPARE(target->property("checked"), root->property(qPrintable(property)));
        QVERIFY(!noteShown());
    }

    // The unit menu is drawn in the theme: every option's text stands out from what is drawn behind it.
    void theUnitMenuIsLegible_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("wind speed") << 0;
        QTest::newRow("temperature") << 1;
    }
    void theUnitMenuIsLegible() {
        QFETCH(int, row);
        HomeBench bench;
        auto view = showSettings(*bench.storage);
        QVERIFY(view);
        QMetaObject::invokeMethod(view->rootObject(), "openUnits");
        QQuickItem* picker = nullptr;
        QTRY_VERIFY((picker = pickerOf(*view, row)));
        auto* popup = picker->property("popup").value<QObject*>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        QList<QQuickItem*> options;
        QTRY_COMPARE((options = allIn(view->contentItem(), QStringLiteral("unitOption0")) +
                                allIn(view->contentItem(), QStringLiteral("unitOption1")))
                         .size(),
                     2);
        const QImage drawn = view->grabWindow();
        for (QQuickItem* option : std::as_const(options)) {
            auto* text = option->property("contentItem").value<QQuickItem*>();
            QVERIFY(text);
            // A point of the option away from its text: what the text is drawn on.
            const QPoint behind = option->mapToScene(QPointF(option->width() - 3, 3)).toPoint();
            const QColor ground = drawn.pixelColor(behind * drawn.devicePixelRatio());
            const QColor ink = text->property("color").value<QColor>();
            const double ratio = contrast(ink, ground);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), ground.name()).arg(ratio)));
        }
    }

    void theAssistantAndUnitsOpenFromTheSettingsPage() {
        HomeBench bench;
        auto view = showSettings(*bench.storage);
        QVERIFY(view);
        QSignalSpy assistant(view->rootObject(), SIGNAL(assistantTapped()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(findItem(*view, "assistantButton")));
        QCOMPARE(assistant.count(), 1);
        QTRY_VERIFY(findItem(*view, "assistantPage"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(view->rootObject()->property("depth").toInt(), 1);
        // The popped page goes once its transition ends; the settings page is back in place then.
        QTRY_VERIFY(!findItem(*view, "assistantPage"));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(findItem(*view, "unitsItem")));
        QTRY_VERIFY(findItem(*view, "editUnitView"));
    }

    // Sent to settings to allow location use (the locations screen's "Go to settings"), the user lands on
    // the settings page with the location switch in view and marked, from wherever the flow stood.
    void theLocationSettingIsShownWhenAskedFor() {
        HomeBench bench;
        QVariantList languages;
        for (const char* code : {"en", "fr", "de"})
            languages << QVariantMap{{QStringLiteral("code"), QString::fromLatin1(code)},
                                     {QStringLiteral("name"), QString::fromLatin1(code)}};
        // A short window: the switch starts below the fold.
        auto view = showSettings(*bench.storage, {{QStringLiteral("languages"), languages}}, {390, 320});
        QVERIFY(view);
        QQuickItem* root = view->rootObject();
        QVERIFY(QMetaObject::invokeMethod(root, "openUnits"));
        QTRY_COMPARE(root->property("depth").toInt(), 2);

        QVERIFY(QMetaObject::invokeMethod(root, "showLocationSetting"));
        QTRY_COMPARE(root->property("depth").toInt(), 1);
        QQuickItem* row = findItem(*view, "locationSwitch");
        QQuickItem* page = findItem(*view, "settingsPage");
        QVERIFY(row && page);
        QTRY_VERIFY(findIn(row, QStringLiteral("markedBackground"))->isVisible());
        const auto inView = [&] {
            const qreal top = row->mapToItem(page, QPointF(0, 0)).y();
            return top >= 0 && top + row->height() <= page->height();
        };
        QTRY_VERIFY(inView());
        // The other switch is not marked.
        QVERIFY(!findIn(findItem(*view, "analyticsSwitch"), QStringLiteral("markedBackground"))->isVisible());
    }
    // The About section: the version, where the weather comes from (Open-Meteo with its licence when the
    // pages came from it), the gateway, the artwork's licence, and the project page, which reports a tap.
    void theAboutSectionNamesTheSources_data() {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("openMeteo");
        QTest::addColumn<QString>("weatherData");
        QTest::addColumn<QString>("gatewayText");
        QTest::newRow("local made-up weather") << "127.0.0.1:47443" << true << false
                                               << "Made-up weather from the local gateway"
                                               << "On this computer (127.0.0.1:47443)";
        QTest::newRow("local gateway, real forecasts") << "127.0.0.1:47443" << true << true
                                                       << "Open-Meteo.com (CC BY 4.0)"
                                                       << "On this computer (127.0.0.1:47443)";
        QTest::newRow("another gateway") << "weather.example.org:443" << false << false << "The weather gateway"
                                         << "weather.example.org:443";
    }
    void theAboutSectionNamesTheSources() {
        QFETCH(QString, gateway);
        QFETCH(bool, local);
        QFETCH(bool, openMeteo);
        QFETCH(QString, weatherData);
        QFETCH(QString, gatewayText);
        HomeBench bench;
        const QVariantMap about{{QStringLiteral("version"), QStringLiteral("1.2.3")},
                                {QStringLiteral("gateway"), gateway},
                                {QStringLiteral("localGateway"), local},
                                {QStringLiteral("artworkLicense"), QStringLiteral("CC-BY-4.0")},
                                {QStringLiteral("homepage"), QStringLiteral("https://weather.example.org/")}};
        // Tall enough for the whole page, so the last row can be tapped where it is.
        auto view = showSettings(*bench.storage,
                                 {{QStringLiteral("about"), about}, {QStringLiteral("openMeteoData"), openMeteo}},
                                 {390, 1800});
        QVERIFY(view);
        const auto valueOf = [&](const char* row) {
            QQuickItem* item = findItem(*view, row);
            return item ? findIn(item, QStringLiteral("value"))->property("text").toString() : QString();
        };
        QCOMPARE(valueOf("aboutVersion"), QStringLiteral("1.2.3"));
        QCOMPARE(valueOf("aboutWeatherData"), weatherData);
        QCOMPARE(valueOf("aboutGateway"), gatewayText);
        QCOMPARE(valueOf("aboutArtwork"), QStringLiteral("Drawn for Weather Kivo, CC BY 4.0"));
        QCOMPARE(valueOf("aboutProjectPage"), QStringLiteral("weather.example.org"));

        QSignalSpy tapped(view->rootObject(), SIGNAL(projectPageTapped(QString)));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(findItem(*view, "aboutProjectPage")));
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(tapped.first().first().toString(), QStringLiteral("https://weather.example.org/"));
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
