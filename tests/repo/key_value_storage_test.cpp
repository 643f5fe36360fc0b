// The preferences key table over the real SQLite standard store, and the repositories' date key.

#include "model/json.h"
#include "platform/data_directory.h"
#include "platform/locale_facts.h"
#include "platform/sqlite_defaults_store.h"
#include "repo/key_value_storage.h"
#include "repo/user_defaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using platform::DefaultsValue;

// Exercises KeyValueStorage over the real SQLite standard defaults store, and the date key that
// UserDefaults reads and writes. Each test gets a fresh temporary directory, made the process data
// directory by a ScopedDataDirectory, so openStandardDefaults starts from an empty file. Tests
// either write through the interface and read the raw stored value, or write raw values straight
// into the store and read them back through the interface. The store and the readers over it are
// released in the reverse order of creation. These metatype declarations let data-driven rows
// carry DefaultsValue, and an optional of it, through QFETCH.
Q_DECLARE_METATYPE(DefaultsValue)
Q_DECLARE_METATYPE(std::optional<DefaultsValue>)

namespace {
// Builds a Location with every field the tests compare filled in, including a temperature in both
// unit systems, so a JSON round trip is checked on all of them; the name carries a non-ASCII
// character.
Location sampleLocation() {
    Location location;
    location.locationName = "Zürich";
    location.code = "316622";
    location.provider = "accuweather";
    location.locationType = "city";
    location.id = "a1";
    // Only the first of the three Temperature members is filled; the other two stay
    // default-constructed.
    location.temperature = Temperature{UnitSystem{UnitData{21.5f, "C"}, UnitData{70.7f, "F"}}, {}, {}};
    return location;
}
} // namespace

// Each test runs against an empty standard store in its own temporary data directory; m_prefs is a
// reader over m_store, and raw reads and writes go through m_store directly.
class KeyValueStorageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // While this object lives, the process data directory is m_dir's path, so the standard store
    // opens inside the temporary directory.
    std::unique_ptr<platform::ScopedDataDirectory> m_dataDirectory;
    // Shared with every KeyValueStorage built over it, so values written through one reader stay
    // visible after useLocale replaces it.
    std::shared_ptr<platform::DefaultsStore> m_store;
    std::unique_ptr<KeyValueStorage> m_prefs;

    // Replaces the reader with one whose locale-dependent defaults come from the named locale; the
    // store underneath, and anything already written to it, is kept.
    void useLocale(const QString& locale) {
        m_prefs = std::make_unique<KeyValueStorage>(m_store, platform::localeFactsFor(locale));
    }

private slots:
    // Makes a new temporary directory each time, so no key survives from the previous test.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dataDirectory = std::make_unique<platform::ScopedDataDirectory>(m_dir->path());
        m_store = platform::openStandardDefaults();
        // openStandardDefaults can return null when the store cannot be opened, as the
        // unopenable-store test shows.
        QVERIFY(m_store);
        // Built without locale facts.
        m_prefs = std::make_unique<KeyValueStorage>(m_store);
    }
    // Drops the reader, then the store, then the data directory scope: the reverse of init.
    void cleanup() {
        m_prefs.reset();
        m_store.reset();
        m_dataDirectory.reset();
    }

    // Where people give temperatures in Fahrenheit every unit starts imperial, whatever measurement
    // system the locale reports; locales writing "0 °C" with a space stay metric.
    void freshInstallFollowsTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("metric");
        QTest::newRow("United States") << "en_US" << false;
        QTest::newRow("United States, Spanish") << "es_US" << false;
        QTest::newRow("Bahamas") << "en_BS" << false;
        QTest::newRow("Belize") << "en_BZ" << false;
        QTest::newRow("Belize, Spanish") << "es_BZ" << false;
        QTest::newRow("Cayman Islands") << "en_KY" << false;
        QTest::newRow("Palau") << "en_PW" << false;
        QTest::newRow("Puerto Rico") << "es_PR" << false;
        QTest::newRow("Puerto Rico, English") << "en_PR" << false;
        // A bare language with no region is expected to read as the United States.
        QTest::newRow("language only, United States implied") << "en" << false;
        QTest::newRow("United Kingdom") << "en_GB" << true;
        QTest::newRow("Canada") << "en_CA" << true;
        QTest::newRow("Germany") << "de_DE" << true;
        QTest::newRow("Austria") << "de_AT" << true;
        QTest::newRow("Switzerland, German") << "de_CH" << true;
        // These two rows report the US measurement system but are still expected to be metric.
        QTest::newRow("Liberia, US measurement system") << "en_LR" << true;
        QTest::newRow("Myanmar, US measurement system") << "my_MM" << true;
        QTest::newRow("China") << "zh_Hans_CN" << true;
    }
    void freshInstallFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(bool, metric);
        const platform::LocaleFacts facts = platform::localeFactsFor(locale);
        // The unit is checked on the locale facts first, before any storage is involved.
        QCOMPARE(deviceTemperatureUnit(facts), metric ? TempUnit::centigrades : TempUnit::fahrenheit);
        useLocale(locale);
        QCOMPARE(m_prefs->unitSystem(), metric ? DeviceUnitSystem::metric : DeviceUnitSystem::imperial);
        QCOMPARE(m_prefs->windSpeedUnit(), metric ? SpeedUnit::kilometers : SpeedUnit::miles);
        QCOMPARE(m_prefs->temperatureUnit(), metric ? TempUnit::centigrades : TempUnit::fahrenheit);
        QCOMPARE(m_prefs->visibilityUnit(), metric ? SpeedUnit::kilometers : SpeedUnit::miles);
        // In the imperial case pressure defaults to hectopascal, and in the metric case to
        // milibar.
        QCOMPARE(m_prefs->pressureUnit(), metric ? QuantityUnit::milibar : QuantityUnit::hectopascal);
        // A fresh store holds no keys, so each of these reads its default.
        QCOMPARE(m_prefs->locationAccessStatus(), LocationAccessStatus::notDetermined);
        QVERIFY(!m_prefs->currentLocation());
        QVERIFY(m_prefs->isFirstTimeUser());
        QVERIFY(m_prefs->isFirstLaunch());
        QVERIFY(!m_prefs->hasFavouriteLocations());
    }

    // Writes go to the table's keys as Booleans, true for the first case, and win over the locale.
    void unitWritesStoreBooleans() {
        // The en_US locale defaults every unit to imperial, so the metric values written below can
        // only come from the store.
        useLocale(QStringLiteral("en_US"));
        // Reads the raw stored value, bypassing KeyValueStorage's interpretation.
        const auto stored = [this](const QString& key) { return m_store->object(key); };

        // Hectopascal is the non-metric choice and is stored as false; milibar is stored as true.
        m_prefs->setPressureUnit(QuantityUnit::hectopascal);
        QCOMPARE(stored(PreferenceKey::pressureUnitIsMetric), std::optional(DefaultsValue(false)));
        QCOMPARE(m_prefs->pressureUnit(), QuantityUnit::hectopascal);
        m_prefs->setPressureUnit(QuantityUnit::milibar);
        QCOMPARE(stored(PreferenceKey::pressureUnitIsMetric), std::optional(DefaultsValue(true)));
        QCOMPARE(m_prefs->pressureUnit(), QuantityUnit::milibar);

        m_prefs->setUnitSystem(DeviceUnitSystem::metric);
        m_prefs->setWindSpeedUnit(SpeedUnit::kilometers);
        m_prefs->setTemperatureUnit(TempUnit::centigrades);
        // Visibility is set to miles while everything else is metric, which shows that each key is
        // stored independently.
        m_prefs->setVisibilityUnit(SpeedUnit::miles);
        QCOMPARE(stored(PreferenceKey::isUnitSystemMetric), std::optional(DefaultsValue(true)));
        QCOMPARE(stored(PreferenceKey::windSpeedIsMetric), std::optional(DefaultsValue(true)));
        QCOMPARE(stored(PreferenceKey::temperatureUnitIsMetric), std::optional(DefaultsValue(true)));
        QCOMPARE(stored(PreferenceKey::visibilityUnitIsMetric), std::optional(DefaultsValue(false)));

        // A new reader over the reopened file sees the same choices.
        m_prefs.reset();
        // The reader and the store are both released, so the next reader has to open the file
        // again.
        m_store.reset();
        // Built without locale facts, so the mixed choices can only come from the file.
        KeyValueStorage reopened(platform::openStandardDefaults());
        QCOMPARE(reopened.unitSystem(), DeviceUnitSystem::metric);
        QCOMPARE(reopened.windSpeedUnit(), SpeedUnit::kilometers);
        QCOMPARE(reopened.temperatureUnit(), TempUnit::centigrades);
        QCOMPARE(reopened.visibilityUnit(), SpeedUnit::miles);
        QCOMPARE(reopened.pressureUnit(), QuantityUnit::milibar);
    }

    // A metric locale, so every mistyped key should read as the metric default.
    void mistypedValuesReadAsDefaults() {
        useLocale(QStringLiteral("fr_FR"));
        for (const QString& key :
             {PreferenceKey::isUnitSystemMetric, PreferenceKey::windSpeedIsMetric,
              PreferenceKey::temperatureUnitIsMetric, PreferenceKey::visibilityUnitIsMetric,
              PreferenceKey::pressureUnitIsMetric})
            m_store->set(DefaultsValue(qint64(0)), key); // an integer is not a Boolean
        // Text "false", integer 0 and double 1.0 are each rejected as non-Boolean, so first launch
        // and first-time user stay true and favourites stay false.
        m_store->set(DefaultsValue(QStringLiteral("false")), PreferenceKey::isFirstLaunch);
        m_store->set(DefaultsValue(qint64(0)), PreferenceKey::isFirstTimeUser);
        m_store->set(DefaultsValue(1.0), PreferenceKey::hasFavouriteLocations);
        QCOMPARE(m_prefs->unitSystem(), DeviceUnitSystem::metric);
        QCOMPARE(m_prefs->windSpeedUnit(), SpeedUnit::kilometers);
        QCOMPARE(m_prefs->temperatureUnit(), TempUnit::centigrades);
        QCOMPARE(m_prefs->visibilityUnit(), SpeedUnit::kilometers);
        QCOMPARE(m_prefs->pressureUnit(), QuantityUnit::milibar);
        QVERIFY(m_prefs->isFirstLaunch());
        QVERIFY(m_prefs->isFirstTimeUser());
        QVERIFY(!m_prefs->hasFavouriteLocations());

        // The setters overwrite the mistyped values with real Booleans, and these then read back
        // normally.
        m_prefs->setIsFirstLaunch(false);
        m_prefs->setIsFirstTimeUser(false);
        m_prefs->setHasFavouriteLocations(true);
        QVERIFY(!m_prefs->isFirstLaunch());
        QVERIFY(!m_prefs->isFirstTimeUser());
        QVERIFY(m_prefs->hasFavouriteLocations());
        // Afterwards the raw value is a Boolean false, not the text that was there before.
        QCOMPARE(m_store->object(PreferenceKey::isFirstLaunch), std::optional(DefaultsValue(false)));
    }

    // The status is stored as an integer: 0 to 6 map to the statuses in the order listed here, and
    // every other value reads as notDetermined, including out-of-range and negative numbers, the
    // smallest 64-bit integer, a numeral as text and a Boolean.
    void locationAccessStatusClamps_data() {
        QTest::addColumn<std::optional<DefaultsValue>>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << std::optional<DefaultsValue>()
                                 << int(LocationAccessStatus::notDetermined);
        QTest::newRow("0") << std::optional(DefaultsValue(qint64(0)))
                           << int(LocationAccessStatus::notDetermined);
        QTest::newRow("1") << std::optional(DefaultsValue(qint64(1)))
                           << int(LocationAccessStatus::restricted);
        QTest::newRow("2") << std::optional(DefaultsValue(qint64(2))) << int(LocationAccessStatus::denied);
        QTest::newRow("3") << std::optional(DefaultsValue(qint64(3))) << int(LocationAccessStatus::none);
        QTest::newRow("4") << std::optional(DefaultsValue(qint64(4)))
                           << int(LocationAccessStatus::authorizedWhenInUse);
        QTest::newRow("5") << std::optional(DefaultsValue(qint64(5)))
                           << int(LocationAccessStatus::authorizedAlways);
        QTest::newRow("6") << std::optional(DefaultsValue(qint64(6)))
                           << int(LocationAccessStatus::authorized);
        QTest::newRow("7") << std::optional(DefaultsValue(qint64(7)))
                           << int(LocationAccessStatus::notDetermined);
        QTest::newRow("9") << std::optional(DefaultsValue(qint64(9)))
                           << int(LocationAccessStatus::notDetermined);
        QTest::newRow("-1") << std::optional(DefaultsValue(qint64(-1)))
                            << int(LocationAccessStatus::notDetermined);
        // The most negative 64-bit value checks that the range test holds at the extreme.
        QTest::newRow("int64 min") << std::optional(DefaultsValue(std::numeric_limits<qint64>::min()))
                                   << int(LocationAccessStatus::notDetermined);
        QTest::newRow("text 5") << std::optional(DefaultsValue(QStringLiteral("5")))
                                << int(LocationAccessStatus::notDetermined);
        QTest::newRow("Boolean") << std::optional(DefaultsValue(true))
                                 << int(LocationAccessStatus::notDetermined);
    }
    void locationAccessStatusClamps() {
        QFETCH(std::optional<DefaultsValue>, stored);
        QFETCH(int, expected);
        // For the "missing" row the empty optional leaves the key with no value.
        m_store->set(stored, PreferenceKey::isLocationAccessGranted);
        QCOMPARE(int(m_prefs->locationAccessStatus()), expected);
    }

    void locationAccessStatusStoresTheRawInteger() {
        // authorizedWhenInUse is expected to be written as the integer 4, the same mapping that
        // the "4" row of the clamp table reads back.
        m_prefs->setLocationAccessStatus(LocationAccessStatus::authorizedWhenInUse);
        QCOMPARE(m_store->object(PreferenceKey::isLocationAccessGranted),
                 std::optional(DefaultsValue(qint64(4))));
        QCOMPARE(m_prefs->locationAccessStatus(), LocationAccessStatus::authorizedWhenInUse);
    }

    // The current location is stored as data holding encodeJson's output, and reads back equal.
    void currentLocationIsJsonData() {
        const Location location = sampleLocation();
        m_prefs->setCurrentLocation(location);
        const auto stored = m_store->object(PreferenceKey::currentLocation);
        // The value must be data, not text; the fallback test shows that the same JSON stored as
        // text reads as nothing.
        QVERIFY(stored && std::holds_alternative<QByteArray>(*stored));
        QCOMPARE(std::get<QByteArray>(*stored).toStdString(), encodeJson(location));
        const std::optional<Location> read = m_prefs->currentLocation();
        QVERIFY(read);
        QVERIFY(*read == location);
        // Temperature is also compared on its own, in addition to equality of the whole location.
        QCOMPARE(read->temperature, location.temperature);

        // Nothing is written as JSON null and reads back as nothing.
        m_prefs->setCurrentLocation(std::nullopt);
        // The store then holds the four bytes of JSON null rather than losing the key.
        QCOMPARE(m_store->object(PreferenceKey::currentLocation),
                 std::optional(DefaultsValue(QByteArray("null"))));
        QVERIFY(!m_prefs->currentLocation());
    }

    // Each row is a stored value that must read as no location: valid JSON stored as text instead
    // of data, binary bytes that are not JSON, JSON whose field has the wrong type, and empty
    // data.
    void currentLocationFallsBackToNothing_data() {
        QTest::addColumn<DefaultsValue>("stored");
        QTest::newRow("JSON as text, not data")
            << DefaultsValue(QString::fromStdString(encodeJson(sampleLocation())));
        QTest::newRow("not JSON") << DefaultsValue(QByteArray("\x89PNG"));
        QTest::newRow("wrong JSON type") << DefaultsValue(QByteArray("{\"locationName\": 5}"));
        QTest::newRow("empty data") << DefaultsValue(QByteArray());
    }
    void currentLocationFallsBackToNothing() {
        QFETCH(DefaultsValue, stored);
        m_store->set(stored, PreferenceKey::currentLocation);
        QVERIFY(!m_prefs->currentLocation());
    }

    // Rows for UserDefaults' date key: a missing key, text, a Boolean or NaN each read as
    // distantPast, while seconds since the epoch read as an instant, as a double or as an integer;
    // for example, 1765000000.25 reads as the whole-second instant plus 250 ms.
    void mostRecentlyRequestedOn_data() {
        QTest::addColumn<std::optional<DefaultsValue>>("stored");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(1765000000, Qt::UTC);
        QTest::newRow("missing") << std::optional<DefaultsValue>() << distantPast();
        QTest::newRow("text") << std::optional(DefaultsValue(QStringLiteral("1765000000"))) << distantPast();
        QTest::newRow("Boolean") << std::optional(DefaultsValue(true)) << distantPast();
        QTest::newRow("NaN") << std::optional(DefaultsValue(std::nan(""))) << distantPast();
        QTest::newRow("seconds") << std::optional(DefaultsValue(1765000000.0)) << instant;
        QTest::newRow("fraction") << std::optional(DefaultsValue(1765000000.25)) << instant.addMSecs(250);
        QTest::newRow("integer seconds") << std::optional(DefaultsValue(qint64(1765000000))) << instant;
    }
    void mostRecentlyRequestedOn() {
        QFETCH(std::optional<DefaultsValue>, stored);
        QFETCH(QDateTime, expected);
        // A UserDefaults over the same store, used to write the key's raw value under its literal
        // name.
        UserDefaults defaults(m_store);
        defaults.set(stored, QStringLiteral("mostRecentlyRequestedOn"));
        QCOMPARE(defaults.mostRecentlyRequestedOn(), expected);
    }

    // Writing an instant stores its seconds since the epoch as a double, so 1765000000500 ms is
    // stored as 1765000000.5 and reads back to the same millisecond.
    void mostRecentlyRequestedOnStoresSecondsAsDouble() {
        UserDefaults defaults(m_store);
        // distantPast is pinned to midnight UTC on the first day of year one.
        QCOMPARE(distantPast(), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        defaults.setMostRecentlyRequestedOn(QDateTime::fromMSecsSinceEpoch(1765000000500, Qt::UTC));
        QCOMPARE(defaults.object(QStringLiteral("mostRecentlyRequestedOn")),
                 std::optional(DefaultsValue(1765000000.5)));
        QCOMPARE(defaults.mostRecentlyRequestedOn(), QDateTime::fromMSecsSinceEpoch(1765000000500, Qt::UTC));
    }

    void unopenableStandardStoreStillHoldsChoicesForTheSession() {
        // A plain file is created where the data directory is expected to be, so neither store can
        // be opened there.
        const QString blocked = m_dir->filePath(QStringLiteral("blocked"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // This nested scope overrides the test's data directory until the end of the test.
        const platform::ScopedDataDirectory guard(blocked);
        // The weather data suite fails to open under the blocked path.
        QVERIFY(!UserDefaults::suite(platform::kWeatherDataSuite));
        // standard still returns a reader, and its writes read back within the same session.
        const auto prefs = KeyValueStorage::standard();
        QVERIFY(prefs->isFirstLaunch());
        prefs->setIsFirstLaunch(false);
        QVERIFY(!prefs->isFirstLaunch());
    }

    // Every change is announced with its key, whether made through the interface or straight in the store;
    // writing the value a key already holds announces nothing.
    void changesAreAnnounced() {
        QSignalSpy spy(m_prefs.get(), &KeyValueStorageProtocol::changed);
        // The key starts absent, so this first write is a change; the repeat of the same value
        // adds no announcement, nor does the second clearing of windSpeedIsMetric below.
        m_prefs->setTemperatureUnit(TempUnit::fahrenheit);
        m_prefs->setTemperatureUnit(TempUnit::fahrenheit);
        m_prefs->setCurrentLocation(sampleLocation());
        m_store->set(DefaultsValue(true), PreferenceKey::windSpeedIsMetric);
        m_store->set(std::nullopt, PreferenceKey::windSpeedIsMetric);
        m_store->set(std::nullopt, PreferenceKey::windSpeedIsMetric);
        // Six writes, four announcements: the two repeated writes are skipped, and both the raw
        // write and the clearing of windSpeedIsMetric count.
        const QStringList keys{PreferenceKey::temperatureUnitIsMetric, PreferenceKey::currentLocation,
                               PreferenceKey::windSpeedIsMetric, PreferenceKey::windSpeedIsMetric};
        QStringList announced;
        // The changed signal's first argument is the key.
        for (const auto& arguments : spy)
            announced << arguments.at(0).toString();
        QCOMPARE(announced, keys);
    }

    // Stores opened for a directory the caller names live there, whatever the process's data directory.
    void storesInAGivenDirectory() {
        QTemporaryDir other;
        // Opens the standard stores in the named directory with the en_KY locale's defaults, so
        // the temperature unit starts as Fahrenheit.
        const auto prefs =
            KeyValueStorage::standard(platform::localeFactsFor(QStringLiteral("en_KY")), other.path());
        QCOMPARE(prefs->temperatureUnit(), TempUnit::fahrenheit);
        prefs->setIsFirstLaunch(false);
        // The weather data suite is found in that same directory.
        QVERIFY(UserDefaults::suite(platform::kWeatherDataSuite, other.path()));
        // Both SQLite files are created in the named directory.
        QVERIFY(QFile::exists(other.filePath(QStringLiteral("preferences.sqlite"))));
        QVERIFY(QFile::exists(other.filePath(QStringLiteral("WeatherKivo.WeatherData.sqlite"))));
        // The store in the process data directory is untouched by the write made through prefs.
        QVERIFY(m_prefs->isFirstLaunch());
        // The process data directory is still the test's own.
        QCOMPARE(platform::dataDirectoryPath(), m_dir->path());
    }

    // Two readers of the standard store share one store, so each sees and announces the other's writes.
    void twoReadersOfOneFileStayInStep() {
        // A second reader from a separate openStandardDefaults call, with the en_US locale.
        KeyValueStorage other(platform::openStandardDefaults(),
                              platform::localeFactsFor(QStringLiteral("en_US")));
        QSignalSpy spy(&other, &KeyValueStorageProtocol::changed);
        m_prefs->setPressureUnit(QuantityUnit::hectopascal);
        QCOMPARE(other.pressureUnit(), QuantityUnit::hectopascal);
        // Exactly one announcement reaches the other reader for m_prefs's single write.
        QCOMPARE(spy.count(), 1);
        other.setPressureUnit(QuantityUnit::milibar);
        QCOMPARE(m_prefs->pressureUnit(), QuantityUnit::milibar);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(KeyValueStorageTest)
#include "key_value_storage_test.moc"
