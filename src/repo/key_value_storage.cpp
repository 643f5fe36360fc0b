/*
 * Reads and writes each preference through the platform defaults store and maps stored kinds to
 * the model's enumerations. Unit preferences are stored as booleans that are true for the first
 * case of their enumeration. An absent or non-boolean unit value falls back to the device default,
 * which is fixed at construction from the locale facts. The location access status is stored as an
 * integer clamped into its enumeration, and the current location as JSON bytes. Every setter
 * returns what the store's set returns, and store changes reach listeners through this object's
 * changed signal.
 */
#include "key_value_storage.h"

#include "model/json.h"
#include "platform/sqlite_defaults_store.h"

namespace kivo {

// A locale that uses the metric system gives Celsius; any other locale gives Fahrenheit.
TempUnit deviceTemperatureUnit(const platform::LocaleFacts& facts) {
    return facts.usesMetricSystem ? TempUnit::centigrades : TempUnit::fahrenheit;
}

TempUnit deviceTemperatureUnit() {
    return deviceTemperatureUnit(platform::localeFacts());
}

// The device default is decided once here, so a locale that changes later does not move unit keys
// that have no stored value.
KeyValueStorage::KeyValueStorage(std::shared_ptr<platform::DefaultsStore> store,
                                 const platform::LocaleFacts& facts)
    : m_store(std::move(store))
    , m_deviceIsMetric(deviceTemperatureUnit(facts) == TempUnit::centigrades) {
    // This is a signal-to-signal connection: every change the store reports is re-emitted as this
    // object's changed(), and the connection ends when this object is destroyed.
    connect(m_store.get(), &platform::DefaultsStore::changed, this, &KeyValueStorageProtocol::changed);
}

std::shared_ptr<KeyValueStorage> KeyValueStorage::standard(const platform::LocaleFacts& facts,
                                                           const std::optional<QString>& dataDirectory) {
    std::shared_ptr<platform::DefaultsStore> store = platform::openStandardDefaults(dataDirectory);
    // Writes to the memory store are lost when the process ends.
    if (!store)
        store = std::make_shared<platform::MemoryDefaultsStore>();
    return std::make_shared<KeyValueStorage>(std::move(store), facts);
}

// Only a stored boolean counts; a missing key or a value of any other kind reads as nothing, so
// callers fall back to their default.
std::optional<bool> KeyValueStorage::storedBool(const QString& key) const {
    const std::optional<DefaultsValue> value = m_store->object(key);
    if (const bool* flag = platform::valueAs<bool>(value))
        return *flag;
    return std::nullopt;
}

bool KeyValueStorage::boolOr(const QString& key, bool fallback) const {
    return storedBool(key).value_or(fallback);
}

// A stored value of the wrong kind falls back as well, so a mistyped entry shows the device
// default rather than failing.
bool KeyValueStorage::unitIsFirstCase(const QString& key) const {
    if (const std::optional<bool> stored = storedBool(key))
        return *stored;
    return m_deviceIsMetric;
}

bool KeyValueStorage::setBool(const QString& key, bool value) {
    return m_store->set(DefaultsValue(value), key);
}

DeviceUnitSystem KeyValueStorage::unitSystem() const {
    return unitIsFirstCase(PreferenceKey::isUnitSystemMetric) ? DeviceUnitSystem::metric
                                                              : DeviceUnitSystem::imperial;
}
bool KeyValueStorage::setUnitSystem(DeviceUnitSystem value) {
    return setBool(PreferenceKey::isUnitSystemMetric, value == DeviceUnitSystem::metric);
}

SpeedUnit KeyValueStorage::windSpeedUnit() const {
    return unitIsFirstCase(PreferenceKey::windSpeedIsMetric) ? SpeedUnit::kilometers : SpeedUnit::miles;
}
bool KeyValueStorage::setWindSpeedUnit(SpeedUnit value) {
    return setBool(PreferenceKey::windSpeedIsMetric, value == SpeedUnit::kilometers);
}

TempUnit KeyValueStorage::temperatureUnit() const {
    return unitIsFirstCase(PreferenceKey::temperatureUnitIsMetric) ? TempUnit::centigrades
                                                                   : TempUnit::fahrenheit;
}
bool KeyValueStorage::setTemperatureUnit(TempUnit value) {
    return setBool(PreferenceKey::temperatureUnitIsMetric, value == TempUnit::centigrades);
}

SpeedUnit KeyValueStorage::visibilityUnit() const {
    return unitIsFirstCase(PreferenceKey::visibilityUnitIsMetric) ? SpeedUnit::kilometers : SpeedUnit::miles;
}
bool KeyValueStorage::setVisibilityUnit(SpeedUnit value) {
    return setBool(PreferenceKey::visibilityUnitIsMetric, value == SpeedUnit::kilometers);
}

// True maps to milibar and false to hectopascal, so a metric device with no stored value shows
// milibar.
QuantityUnit KeyValueStorage::pressureUnit() const {
    return unitIsFirstCase(PreferenceKey::pressureUnitIsMetric) ? QuantityUnit::milibar
                                                                : QuantityUnit::hectopascal;
}
bool KeyValueStorage::setPressureUnit(QuantityUnit value) {
    return setBool(PreferenceKey::pressureUnitIsMetric, value == QuantityUnit::milibar);
}

LocationAccessStatus KeyValueStorage::locationAccessStatus() const {
    const std::optional<DefaultsValue> value = m_store->object(PreferenceKey::isLocationAccessGranted);
    const qint64* raw = platform::valueAs<qint64>(value);
    // Unsigned, so negative values land above 6 as well.
    const quint64 clamped = std::min<quint64>(raw ? quint64(*raw) : 0, 7);
    // Traced: a missing or non-integer value gives 0, which reads as the enumeration's case 0; 3
    // gives case 3; 12 and -1 both clamp to 7 and read as notDetermined.
    return clamped == 7 ? LocationAccessStatus::notDetermined : LocationAccessStatus(clamped);
}
bool KeyValueStorage::setLocationAccessStatus(LocationAccessStatus value) {
    return m_store->set(DefaultsValue(qint64(value)), PreferenceKey::isLocationAccessGranted);
}

// The location is kept as JSON bytes; a value of another kind, or text that does not decode, gives
// nothing.
std::optional<Location> KeyValueStorage::currentLocation() const {
    const std::optional<DefaultsValue> value = m_store->object(PreferenceKey::currentLocation);
    const QByteArray* data = platform::valueAs<QByteArray>(value);
    if (!data)
        return std::nullopt;
    return decodeJson<Location>(std::string_view(data->constData(), size_t(data->size()))).toOptional();
}
bool KeyValueStorage::setCurrentLocation(const std::optional<Location>& value) {
    // Clearing writes the JSON text null rather than removing the key.
    const std::string json = value ? encodeJson(*value) : std::string("null");
    return m_store->set(DefaultsValue(QByteArray(json.data(), qsizetype(json.size()))),
                        PreferenceKey::currentLocation);
}

// An absent value means a first-time user and a first launch until set otherwise, while
// hasFavouriteLocations defaults to false.
bool KeyValueStorage::isFirstTimeUser() const {
    return boolOr(PreferenceKey::isFirstTimeUser, true);
}
bool KeyValueStorage::setIsFirstTimeUser(bool value) {
    return setBool(PreferenceKey::isFirstTimeUser, value);
}

bool KeyValueStorage::isFirstLaunch() const {
    return boolOr(PreferenceKey::isFirstLaunch, true);
}
bool KeyValueStorage::setIsFirstLaunch(bool value) {
    return setBool(PreferenceKey::isFirstLaunch, value);
}

bool KeyValueStorage::hasFavouriteLocations() const {
    return boolOr(PreferenceKey::hasFavouriteLocations, false);
}
bool KeyValueStorage::setHasFavouriteLocations(bool value) {
    return setBool(PreferenceKey::hasFavouriteLocations, value);
}

} // namespace kivo
