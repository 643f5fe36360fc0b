/*
 * Turns a place's weather snapshot and stored record into the display values of a home page header
 * and a places-list card, and keeps Qt objects that publish them as properties. Each presentation
 * rebuilds its whole value struct from its stored data whenever the data, the language or a unit
 * preference changes. It emits its change signal only when the new struct differs from the old
 * one. Fallbacks run from the current conditions to the place record to fixed defaults: code 0,
 * the "Sunny" image or a bare degree sign.
 */
#include "page_presentation.h"

#include "present/language.h"
#include "present/language_manager.h"
#include "present/time_format.h"
#include "present/units.h"

namespace kivo::home {

namespace {

const QString kDegree = QStringLiteral(u"\u00B0");

// Turns the optional into the pointer form that currentTemperatureText takes, giving nullptr when
// there are no current conditions.
const CurrentWeather* currentOf(const WeatherData& data) {
    return data.current ? &*data.current : nullptr;
}

// The code of the header icon and of the card: the current conditions', else the place record's.
std::optional<std::int64_t> placeCode(const WeatherData& data, const std::optional<Location>& location) {
    // The current conditions win only when they carry an icon code; conditions without one fall
    // back to the place record's code.
    if (data.current && data.current->weatherIcon)
        return data.current->weatherIcon;
    if (location && location->weatherIcon)
        return location->weatherIcon;
    return std::nullopt;
}

QString temperatureWithDegree(const KeyValueStorageProtocol& prefs, const WeatherData& data,
                              const std::optional<Location>& location) {
    // The degree sign is appended to whatever text comes back.
    return present::currentTemperatureText(prefs, currentOf(data), location ? &*location : nullptr) + kDegree;
}

QString placeName(const std::optional<Location>& location) {
    // A missing place and a place without a name both give an empty string.
    return QString::fromStdString(location ? location->locationName.value_or(std::string()) : std::string());
}

// A card's high (or low): the first forecast day's, converted like every forecast temperature; else the
// place record's side for the temperature preference; else "°" alone.
QString cardExtreme(const KeyValueStorageProtocol& prefs, const WeatherData& data,
                    const std::optional<Location>& location, bool maximum) {
    // Only the first forecast day counts. An empty list, a day without temperatures, or a side
    // without a value falls through to the place record.
    if (data.dailyForecast && !data.dailyForecast->forecast.daily.empty()) {
        const DailyItem& first = data.dailyForecast->forecast.daily.front();
        if (first.temperature) {
            const auto& unit = maximum ? first.temperature->maximum : first.temperature->minimum;
            if (unit && unit->value)
                return QString::number(present::forecastTemperatureValue(prefs, *unit->value)) + kDegree;
        }
    }
    // The record's side goes through temperatureSide and truncateTowardZero, not the forecast
    // helper used above.
    if (location && location->temperature) {
        const auto& side = maximum ? location->temperature->maximum : location->temperature->minimum;
        if (const auto value = present::temperatureSide(prefs, side))
            return QString::number(present::truncateTowardZero(*value)) + kDegree;
    }
    // Neither source is known, so the degree sign stands alone.
    return kDegree;
}

} // namespace

HomeHeader HomeHeader::make(const KeyValueStorageProtocol& prefs, const WeatherData& data,
                            const std::optional<Location>& location) {
    // A default-constructed conditions object lets conditionText take a reference when there are
    // no current conditions; it is built once and shared by every call.
    static const CurrentWeather noConditions;
    // The background follows the current conditions only; without them the sunny still and clip show.
    const std::int64_t backgroundCode = data.current ? data.current->weatherIcon.value_or(0) : 0;
    // The still and clip use backgroundCode, unlike the icon, so a place record's code never picks
    // the background; an absent code passes 0.
    return {placeName(location),
            temperatureWithDegree(prefs, data, location),
            present::conditionText(data.current ? *data.current : noConditions),
            present::conditionIcon(placeCode(data, location).value_or(0)),
            present::backgroundStill(backgroundCode),
            present::LoopingVideo::forIconCode(backgroundCode)};
}

LocationCard LocationCard::make(const KeyValueStorageProtocol& prefs, const WeatherData& data,
                                const std::optional<Location>& location, bool isCurrentLocation) {
    const std::optional<std::int64_t> code = placeCode(data, location);
    QString subtitle;
    // The device's place is labelled "My Location" even when its record has a local time. Other
    // places show their clock only when the record has one; otherwise the subtitle stays empty.
    if (isCurrentLocation)
        subtitle = present::translate("My Location");
    else if (location && location->localTime)
        subtitle = present::clockTime(QString::fromStdString(*location->localTime));
    return {placeName(location),
            subtitle,
            present::conditionIcon(code.value_or(0)),
            temperatureWithDegree(prefs, data, location),
            cardExtreme(prefs, data, location, true),
            cardExtreme(prefs, data, location, false),
            code ? present::cardBackground(*code) : QStringLiteral("Sunny")};
}

HomePagePresentation::HomePagePresentation(const KeyValueStorageProtocol& prefs,
                                           present::LanguageManager& language, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_hourly(new HourlyStripModel(prefs, language, this))
    , m_week(new WeekListModel(prefs, language, this))
    , m_tiles(new CellListModel(prefs, language, this)) {
    connect(&language, &present::LanguageManager::languageChanged, this, &HomePagePresentation::updateHeader);
    connect(&prefs, &KeyValueStorageProtocol::changed, this, [this](const QString& key) {
        // Only unit preference keys rebuild the header; other stored keys are ignored.
        if (isUnitPreference(key))
            updateHeader();
    });
    // Builds a first header from default-constructed data, so the properties hold defaults before
    // the first setPage.
    updateHeader();
}

void HomePagePresentation::setPage(WeatherData data, std::optional<Location> location, const QDateTime& now) {
    m_data = std::move(data);
    m_location = std::move(location);
    // The hourly and week models get fresh lists on each call; `now` reaches only the week list.
    m_hourly->setItems(makeHourlyStrip(m_data));
    m_week->setItems(makeWeekList(m_data, now));
    // The tiles get a callback rather than values. It reads m_data each time the model calls it
    // and wraps a copy in an optional. It captures this, and this owns the model.
    m_tiles->setSource([this] { return currentCells(m_prefs, std::optional<WeatherData>(m_data)); });
    // The header is rebuilt last, after both m_data and m_location have been replaced.
    updateHeader();
}

void HomePagePresentation::updateHeader() {
    HomeHeader header = HomeHeader::make(m_prefs, m_data, m_location);
    // An equal header emits nothing, so reapplying the same data or changing an unrelated setting
    // does not wake the bindings.
    if (header == m_header)
        return;
    m_header = std::move(header);
    emit headerChanged();
}

QVariantMap HomePagePresentation::video() const {
    const present::LoopingVideo& video = m_header.video;
    // The keys match the video property's documented shape; "loop" carries the clip's duration.
    return {{QStringLiteral("name"), video.name},
            {QStringLiteral("file"), video.fileName()},
            {QStringLiteral("loop"), video.duration},
            {QStringLiteral("gradient"), present::gradientName(video.gradient)}};
}

QString HomePagePresentation::hourlyTitle() const {
    // Translated at every read; bindings fetch it again when headerChanged fires.
    return present::translate("Hourly Forecast");
}

QString HomePagePresentation::weekTitle() const {
    return present::translate("15-Day Forecast");
}

LocationCardPresentation::LocationCardPresentation(const KeyValueStorageProtocol& prefs,
                                                   present::LanguageManager& language, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs) {
    connect(&language, &present::LanguageManager::languageChanged, this, &LocationCardPresentation::update);
    connect(&prefs, &KeyValueStorageProtocol::changed, this, [this](const QString& key) {
        if (isUnitPreference(key))
            update();
    });
    update();
}

void LocationCardPresentation::setCard(WeatherData data, std::optional<Location> location,
                                       bool isCurrentLocation) {
    m_data = std::move(data);
    m_location = std::move(location);
    // The flag is stored with the data, so later language or unit rebuilds keep the "My Location"
    // subtitle.
    m_isCurrentLocation = isCurrentLocation;
    update();
}

void LocationCardPresentation::update() {
    LocationCard card = LocationCard::make(m_prefs, m_data, m_location, m_isCurrentLocation);
    // As with the header, an unchanged card emits no cardChanged.
    if (card == m_card)
        return;
    m_card = std::move(card);
    emit cardChanged();
}

} // namespace kivo::home
