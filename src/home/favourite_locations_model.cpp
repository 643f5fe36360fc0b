/*
 * Exposes the home pager's page list, which is held elsewhere, as a Qt list model. Header and card
 * roles are read from texts cached per row in m_texts, and every other role straight from the
 * page. The owner brackets each change to its list with the matching begin/end call, which keeps
 * the rows and the cache aligned. pageChanged drops one row's texts, and refreshTexts drops them
 * all after a unit or language change.
 */
#include "favourite_locations_model.h"

#include "model/preferences.h"
#include "present/language_manager.h"
#include "present/resource_url.h"

#include <algorithm>

namespace kivo::home {

namespace {

// The one table of role numbers and names; roleNames() and get() both walk it, so a new role needs
// an entry here and a case in headerValue, cardValue or pageValue.
const std::vector<std::pair<int, QByteArray>>& roles() {
    static const std::vector<std::pair<int, QByteArray>> table = {
        {FavouriteLocationsModel::PageIdRole, "pageId"},
        {FavouriteLocationsModel::NameRole, "name"},
        {FavouriteLocationsModel::CodeRole, "code"},
        {FavouriteLocationsModel::HasWeatherRole, "hasWeather"},
        {FavouriteLocationsModel::IsCurrentLocationRole, "isCurrentLocation"},
        {FavouriteLocationsModel::TemperatureRole, "temperature"},
        {FavouriteLocationsModel::ConditionTextRole, "conditionText"},
        {FavouriteLocationsModel::IconRole, "icon"},
        {FavouriteLocationsModel::StillRole, "still"},
        {FavouriteLocationsModel::VideoRole, "video"},
        {FavouriteLocationsModel::VideoLoopRole, "videoLoop"},
        {FavouriteLocationsModel::LocationIdRole, "locationId"},
        {FavouriteLocationsModel::HasLocationRole, "hasLocation"},
        {FavouriteLocationsModel::CardTimeRole, "cardTime"},
        {FavouriteLocationsModel::CardIconRole, "cardIcon"},
        {FavouriteLocationsModel::CardTemperatureRole, "cardTemperature"},
        {FavouriteLocationsModel::CardHighRole, "cardHigh"},
        {FavouriteLocationsModel::CardLowRole, "cardLow"},
        {FavouriteLocationsModel::CardImageRole, "cardImage"},
    };
    return table;
}

} // namespace

// The page list is only pointed at, not owned; the storage is shared both to read unit choices
// when texts are built and to hear its changes.
FavouriteLocationsModel::FavouriteLocationsModel(
    const std::vector<FavouriteLocation>* pages, std::shared_ptr<KeyValueStorageProtocol> storage,
    std::function<bool(const FavouriteLocation&)> isCurrentLocation, present::LanguageManager* language,
    QObject* parent)
    : QAbstractListModel(parent)
    , m_pages(pages)
    , m_storage(std::move(storage))
    , m_isCurrentLocation(std::move(isCurrentLocation)) {
    // Texts follow the unit choices and the language at once, without a refresh.
    connect(m_storage.get(), &KeyValueStorageProtocol::changed, this, [this](const QString& key) {
        // Only unit keys matter; any other preference change leaves the cached texts in place.
        if (isUnitPreference(key))
            refreshTexts();
    });
    // Without a language manager, language changes are not followed.
    if (language)
        connect(language, &present::LanguageManager::languageChanged, this,
                &FavouriteLocationsModel::refreshTexts);
}

int FavouriteLocationsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_pages->size());
}

QHash<int, QByteArray> FavouriteLocationsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (const auto& [role, name] : roles())
        names.insert(role, name);
    return names;
}

namespace {

// Pages without a snapshot get one shared empty WeatherData, so a header and card can still be
// made for them.
const WeatherData& weatherOf(const FavouriteLocation& page) {
    static const WeatherData noWeather;
    return page.weatherData ? *page.weatherData : noWeather;
}

// Relies on the enum order: every role from TemperatureRole to VideoLoopRole counts as a header
// role, so a role added inside that run is sent to headerValue.
bool isHeaderRole(int role) {
    return role >= FavouriteLocationsModel::TemperatureRole && role <= FavouriteLocationsModel::VideoLoopRole;
}

QVariant headerValue(const HomeHeader& header, int role) {
    switch (role) {
    case FavouriteLocationsModel::TemperatureRole:
        return header.temperatureText;
    case FavouriteLocationsModel::ConditionTextRole:
        return header.conditionText;
    case FavouriteLocationsModel::IconRole:
        return header.iconName;
    case FavouriteLocationsModel::StillRole:
        return header.stillName;
    case FavouriteLocationsModel::VideoRole:
        return header.video.fileName();
    case FavouriteLocationsModel::VideoLoopRole:
        return header.video.duration;
    default:
        return {};
    }
}

// Same range rule for the card roles, CardTimeRole through CardImageRole.
bool isCardRole(int role) {
    return role >= FavouriteLocationsModel::CardTimeRole && role <= FavouriteLocationsModel::CardImageRole;
}

QVariant cardValue(const LocationCard& card, int role) {
    switch (role) {
    case FavouriteLocationsModel::CardTimeRole:
        return card.subtitle;
    case FavouriteLocationsModel::CardIconRole:
        return card.iconName;
    case FavouriteLocationsModel::CardTemperatureRole:
        return card.temperatureText;
    case FavouriteLocationsModel::CardHighRole:
        return card.high;
    case FavouriteLocationsModel::CardLowRole:
        return card.low;
    case FavouriteLocationsModel::CardImageRole:
        // Without a condition code the card falls back to the sunny still, which is not a card image.
        return card.background == QStringLiteral("Sunny")
                   ? present::resourceUrl(present::ResourceKind::still, card.background)
                   : present::resourceUrl(present::ResourceKind::card, card.background);
    default:
        return {};
    }
}

} // namespace

QVariant FavouriteLocationsModel::pageValue(const FavouriteLocation& page, int role) const {
    switch (role) {
    case PageIdRole:
        return page.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return page.location && page.location->locationName
                   ? QString::fromStdString(*page.location->locationName)
                   : QString();
    case CodeRole:
        return page.code().value_or(QString());
    case HasWeatherRole:
        return page.weatherData.has_value();
    case IsCurrentLocationRole:
        // With no callback set, no page is marked current.
        return m_isCurrentLocation && m_isCurrentLocation(page);
    case LocationIdRole:
        return page.location && page.location->id ? QString::fromStdString(*page.location->id) : QString();
    case HasLocationRole:
        return page.location.has_value();
    default:
        return {};
    }
}

// The cache is sized to the list on each read, keeping entries by index and leaving new ones
// empty. An empty entry is built here from the page's snapshot and place and kept until cleared.
// The row must be in range, which data() and get() check.
const FavouriteLocationsModel::PageTexts& FavouriteLocationsModel::textsOf(int row) const {
    if (m_texts.size() != m_pages->size())
        m_texts.resize(m_pages->size());
    std::optional<PageTexts>& texts = m_texts[std::size_t(row)];
    if (!texts) {
        const FavouriteLocation& page = (*m_pages)[std::size_t(row)];
        texts = PageTexts{HomeHeader::make(*m_storage, weatherOf(page), page.location),
                          LocationCard::make(*m_storage, weatherOf(page), page.location, false)};
    }
    return *texts;
}

// Header and card roles go through the cache, so the first such read of a row builds both its
// header and its card; other roles read the page directly.
QVariant FavouriteLocationsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (isHeaderRole(role))
        return headerValue(textsOf(index.row()).header, role);
    if (isCardRole(role))
        return cardValue(textsOf(index.row()).card, role);
    return pageValue((*m_pages)[std::size_t(index.row())], role);
}

// Returns an empty map for a row out of range; otherwise it holds every role, which also fills the
// row's cache entry.
QVariantMap FavouriteLocationsModel::get(int row) const {
    QVariantMap values;
    if (row < 0 || row >= rowCount())
        return values;
    const FavouriteLocation& page = (*m_pages)[std::size_t(row)];
    const PageTexts& texts = textsOf(row);
    for (const auto& [role, name] : roles())
        values.insert(QString::fromLatin1(name), isHeaderRole(role) ? headerValue(texts.header, role)
                                                 : isCardRole(role) ? cardValue(texts.card, role)
                                                                    : pageValue(page, role));
    return values;
}

// True when any page's daily forecast names that source; pages without a snapshot or daily
// forecast do not count.
bool FavouriteLocationsModel::weatherFromOpenMeteo() const {
    return std::any_of(m_pages->begin(), m_pages->end(), [](const FavouriteLocation& page) {
        return page.weatherData && page.weatherData->dailyForecast &&
               page.weatherData->dailyForecast->source.find("Open-Meteo.com") != std::string::npos;
    });
}

// The cache is cleared on both sides of the reset, so no texts built from the list while it is
// being replaced outlive it.
void FavouriteLocationsModel::beginReset() {
    beginResetModel();
    m_texts.clear();
}

void FavouriteLocationsModel::endReset() {
    m_texts.clear();
    endResetModel();
    emit countChanged();
}

// Out-of-range rows are ignored; only this row's texts are dropped, to be rebuilt on the next read
// after dataChanged.
void FavouriteLocationsModel::pageChanged(int row) {
    if (row < 0 || row >= rowCount())
        return;
    if (std::size_t(row) < m_texts.size())
        m_texts[std::size_t(row)].reset();
    emit dataChanged(index(row), index(row));
}

// Called while the page is still in the list; erasing its cache entry shifts the later rows' texts
// down along with their pages.
void FavouriteLocationsModel::beginRemove(int row) {
    beginRemoveRows({}, row, row);
    if (std::size_t(row) < m_texts.size())
        m_texts.erase(m_texts.begin() + row);
}

void FavouriteLocationsModel::endRemove() {
    endRemoveRows();
    emit countChanged();
}

// Called before the pages are added, since rowCount() reads the list: with 3 pages and a count of
// 2 the new rows are 3 and 4. The count must be at least 1.
void FavouriteLocationsModel::beginAppend(int count) {
    beginInsertRows({}, rowCount(), rowCount() + count - 1);
}

void FavouriteLocationsModel::endAppend() {
    endInsertRows();
    emit countChanged();
}

// Drops every cached text and announces all rows changed without a reset, so views keep their rows
// and only reread the texts.
void FavouriteLocationsModel::refreshTexts() {
    m_texts.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

} // namespace kivo::home
