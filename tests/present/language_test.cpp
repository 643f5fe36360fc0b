/*
 * Qt Test suite for the present layer's translations. It checks that each shipped catalogue covers
 * every catalogue key, that provider texts are looked up by exact match, and that LanguageManager
 * switches language at run time. It also covers choosing between the device locale and an explicit
 * code, storing that choice, and making live QML bindings re-evaluate. LanguageManager::shared()
 * is one process-wide object, so cleanup() puts it back to English and clears the locale override
 * after each test; otherwise one row's language would leak into the next. Tests that depend on the
 * device locale install it with platform::setLocaleFacts before calling setLanguage.
 */
#include "platform/defaults_store.h"
#include "platform/locale_facts.h"
#include "platform/sqlite_defaults_store.h"
#include "present/catalogue_object.h"
#include "present/condition_catalogue.h"
#include "present/language.h"
#include "present/language_manager.h"
#include "present/time_format.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace kivo;
using namespace kivo::present;

namespace {

// QML source compiled by qmlBindingsRetranslate. In "phrase", the comma expression reads
// Language.revision and then returns Language.tr(...); reading revision makes the binding depend
// on it, so a revision bump re-evaluates the text. "day" translates the "May %@" template first
// and then puts 7 in place of the placeholder, so each catalogue decides where the number goes.
const char* kSnippet = R"(
import QtQuick
import Kivo.Present
Item {
    property alias today: label.text
    property string phrase: Language.revision, Language.tr("Partly sunny")
    property string day: qsTranslate("Kivo", "May %@").replace("%@", 7)
    property string icon: Catalogue.conditionIcon(44)
    property string clip: Catalogue.loopingVideo(19).file
    Text { id: label; text: qsTranslate("Kivo", "Today") }
}
)";

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test; the snippet in qmlBindingsRetranslate imports Kivo.Present
    // and uses its Catalogue and Language objects.
    void initTestCase() { CatalogueObject::registerQmlTypes(); }
    // Qt Test calls this after every test function and data row, so each starts in English with no
    // locale override installed.
    void cleanup() {
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        platform::setLocaleFacts(std::nullopt);
    }
    void cataloguesAreComplete_data();
    void cataloguesAreComplete();
    void catalogueLookup_data();
    void catalogueLookup();
    void switchingAtRunTime();
    void languageChoice_data();
    void languageChoice();
    void storedChoice();
    void qmlBindingsRetranslate();
};

// One row per available code except English, which is the source language and has no catalogue to
// check. The fr and de checks stop an empty list from passing with zero rows.
void LanguageTest::cataloguesAreComplete_data() {
    QTest::addColumn<QString>("code");
    const QStringList codes = LanguageManager::availableLanguages();
    QVERIFY(codes.contains("fr"));
    QVERIFY(codes.contains("de"));
    for (const QString& code : codes)
        if (code != "en")
            QTest::newRow(qPrintable(code)) << code;
}

void LanguageTest::cataloguesAreComplete() {
    QFETCH(QString, code);
    QTranslator translator;
    // A missing or unreadable .qm resource fails the row here instead of reporting every key as
    // missing.
    QVERIFY(translator.load(QStringLiteral(":/i18n/kivo_%1.qm").arg(code)));
    QStringList missing;
    for (const QString& key : catalogueKeys()) {
        const QString text = translator.translate(kTranslationContext, key.toUtf8().constData());
        // A key counts as missing if it has no translation (translate returns an empty string) or
        // if the %@ placeholder appears on only one side. For example, a "May %@" translation
        // without %@ would silently drop the day number when replace() runs.
        if (text.isEmpty() || key.contains("%@") != text.contains("%@"))
            missing << key;
    }
    // The failure message lists every missing key at once, separated by " | ".
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(" | ")));
}

// Only exact text is known: a different case, a trailing space, a prefix of a known text and the
// empty string are all expected to miss.
void LanguageTest::catalogueLookup_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");
    QTest::newRow("category word") << "Unhealthy for Sensitive Groups" << true;
    QTest::newRow("provider condition") << "Mostly Cloudy w/ Showers" << true;
    QTest::newRow("other case") << "very high" << false;
    QTest::newRow("trailing space") << "Very High " << false;
    QTest::newRow("substring") << "Very" << false;
    QTest::newRow("empty") << "" << false;
}

void LanguageTest::catalogueLookup() {
    QFETCH(QString, text);
    QFETCH(bool, known);
    QCOMPARE(catalogueKey(text).has_value(), known);
    // German is switched on so that a known text must come back changed; the comparison then
    // checks both directions, changed for known and untouched for unknown.
    LanguageManager::shared().setLanguage("de");
    // Unknown texts are shown as received, whatever the language.
    QCOMPARE(translateProviderText(text) == text, !known);
}

// The spy counts emissions across the whole sequence: fr gives 1, fr again stays at 1, de gives 2
// and en gives 3. Only real changes emit and bump the revision.
void LanguageTest::switchingAtRunTime() {
    auto& manager = LanguageManager::shared();
    QSignalSpy spy(&manager, &LanguageManager::languageChanged);
    const int revision = manager.revision();
    // Pins the locale to en_US so the first, English, date label doesn't depend on the machine
    // running the test.
    platform::setLocaleFacts(platform::localeFactsFor("en_US", "Europe/Paris"));
    // Noon UTC is mid-afternoon in Paris, so the weekday is the same in the installed zone as in
    // UTC.
    const QDateTime wednesday = QDateTime::fromString("2026-05-06T12:00:00Z", Qt::ISODate);
    CurrentWeather current;
    current.weatherIcon = 14;

    QCOMPARE(dayLabel(ForecastDayStyle::date, wednesday), "Wednesday, May 6");
    manager.setLanguage("fr");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager.revision(), revision + 1);
    QCOMPARE(manager.language(), "fr");
    QCOMPARE(dayLabel(ForecastDayStyle::date, wednesday), "mercredi, 6 mai");
    QCOMPARE(dayLabel(ForecastDayStyle::today, wednesday), QString::fromUtf8("Aujourd’hui"));
    QCOMPARE(conditionText(current), QString::fromUtf8("Partiellement ensoleillé avec averses"));
    QCOMPARE(translateProviderText("Very High"), QString::fromUtf8("Très élevé"));
    QCOMPARE(durationText(14), "14 heures");

    manager.setLanguage("fr");
    QCOMPARE(spy.count(), 1); // no change, no redraw
    manager.setLanguage("de");
    QCOMPARE(dayLabel(ForecastDayStyle::date, wednesday), "Mittwoch, 6. Mai");
    // capitalizeWords leaves the German month-day text as it is, because it already starts with a
    // digit and a capitalised noun.
    QCOMPARE(capitalizeWords(monthDayText(wednesday)), "6. Mai");
    manager.setLanguage("en");
    QCOMPARE(spy.count(), 3);
    // Back in English, translate returns the source text unchanged.
    QCOMPARE(translate("Today"), "Today");
}

// An empty request means following the device locale by its language part, for example fr_CA gives
// fr. A device language with no catalogue falls back to en. An explicit supported code wins over
// the device. An unknown or path-like code falls back to en rather than to the device's French.
void LanguageTest::languageChoice_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("installed");
    QTest::newRow("device French") << "fr_CA"
                                   << ""
                                   << "fr";
    QTest::newRow("device German") << "de_AT"
                                   << ""
                                   << "de";
    QTest::newRow("device without catalogue") << "fi_FI"
                                              << ""
                                              << "en";
    QTest::newRow("explicit beats device") << "fr_FR"
                                           << "de"
                                           << "de";
    QTest::newRow("unknown code") << "fr_FR"
                                  << "xx"
                                  << "en";
    QTest::newRow("path-like code") << "fr_FR"
                                    << "../fr"
                                    << "en";
}

void LanguageTest::languageChoice() {
    QFETCH(QString, locale);
    QFETCH(QString, requested);
    platform::setLocaleFacts(platform::localeFactsFor(locale));
    // Setting the language on the shared manager; cleanup() restores English afterwards.
    LanguageManager::shared().setLanguage(requested);
    QTEST(LanguageManager::shared().language(), "installed");
}

// Uses its own LanguageManager instances rather than the shared one, each backed by an in-memory
// store. initialize() reads kLanguageKey and setLanguage() writes the new code back under the same
// key. A stored value of the wrong type (a bool) is ignored, and the manager falls back to the
// device locale.
void LanguageTest::storedChoice() {
    platform::MemoryDefaultsStore store;
    store.set(platform::DefaultsValue(QStringLiteral("de")), LanguageManager::kLanguageKey);
    LanguageManager manager;
    manager.initialize(&store);
    QCOMPARE(manager.language(), "de");
    manager.setLanguage("fr");
    QCOMPARE(store.object(LanguageManager::kLanguageKey),
             std::optional(platform::DefaultsValue(QStringLiteral("fr"))));
    platform::MemoryDefaultsStore wrongType;
    wrongType.set(platform::DefaultsValue(true), LanguageManager::kLanguageKey);
    // The en_GB device locale makes the expected fallback "en" come from the device itself.
    platform::setLocaleFacts(platform::localeFactsFor("en_GB"));
    LanguageManager fresh;
    fresh.initialize(&wrongType);
    QCOMPARE(fresh.language(), "en");
}

// The component is created once; after each setLanguage the same object's properties must read in
// the new language without being re-created.
void LanguageTest::qmlBindingsRetranslate() {
    QQmlEngine engine;
    LanguageManager::shared().attachEngine(&engine);
    QQmlComponent component(&engine);
    component.setData(kSnippet, QUrl());
    // The unique_ptr owns the created root. If creation fails it is null, and the component's
    // error string becomes the failure message.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QCOMPARE(root->property("today").toString(), "Today");
    QCOMPARE(root->property("phrase").toString(), "Partly sunny");
    // Icon and clip names come from the catalogue object and are not translated, so they are
    // checked only once.
    QCOMPARE(root->property("icon").toString(), "mostlyCloudyWithSnowNightIcon");
    QCOMPARE(root->property("clip").toString(), "Flurries.mp4");

    LanguageManager::shared().setLanguage("de");
    QCOMPARE(root->property("today").toString(), "Heute");
    QCOMPARE(root->property("phrase").toString(), "Teilweise sonnig");
    // The number's position comes from the catalogue: German writes "7. Mai" and French writes "7
    // mai".
    QCOMPARE(root->property("day").toString(), "7. Mai");

    LanguageManager::shared().setLanguage("fr");
    QCOMPARE(root->property("today").toString(), QString::fromUtf8("Aujourd’hui"));
    QCOMPARE(root->property("day").toString(), "7 mai");
}

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
