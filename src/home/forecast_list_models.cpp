/*
 * Builds Qt list models for the hourly strip, the day list and the detail tiles on one base. The
 * base keeps the role table, answers data() and get() through each subclass's value(), and redraws
 * all rows when the language or a unit preference changes. Hourly and day rows hold raw values and
 * format them on each read through static per-class role tables. The day list also keeps a shared
 * temperature scale for its bars, and the tile list rebuilds its tiles from a source callback.
 * Free helpers turn rows into lists of maps for nested use.
 */
#include "forecast_list_models.h"

#include "present/condition_catalogue.h"
#include "present/language_manager.h"
#include "present/units.h"

#include <algorithm>

namespace kivo::home {
namespace {

// Each row becomes a map of every role in the table, formatted with the current preferences.
template <class Row>
QVariantList rowsVariant(const std::vector<ListRole<Row>>& roles, const KeyValueStorageProtocol& prefs,
                         const std::vector<Row>& rows) {
    QVariantList list;
    for (const Row& row : rows)
        list.append(rowMap(roles, prefs, row));
    return list;
}

} // namespace

// Keeps a pointer to the preferences, which must outlive the model; the role list is fixed for the
// model's life.
PresentedListModel::PresentedListModel(const KeyValueStorageProtocol& prefs,
                                       present::LanguageManager& language,
                                       std::vector<std::pair<int, QByteArray>> roles, QObject* parent)
    : QAbstractListModel(parent)
    , m_prefs(&prefs)
    , m_roles(std::move(roles)) {
    connect(&language, &present::LanguageManager::languageChanged, this, &PresentedListModel::redraw);
    // Other preference keys leave the rows as they are.
    connect(&prefs, &KeyValueStorageProtocol::changed, this, [this](const QString& key) {
        if (isUnitPreference(key))
            redraw();
    });
}

// Out-of-range rows stop here, so the subclasses' value() can index their rows without checks.
QVariant PresentedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return value(index.row(), role);
}

QHash<int, QByteArray> PresentedListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (const auto& [role, name] : m_roles)
        names.insert(role, name);
    return names;
}

// No role list is given, so views reread every role of every row; the rows themselves stay.
void PresentedListModel::redraw() {
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1));
}

// An out-of-range row gives an empty map; otherwise there is one entry per role in m_roles.
QVariantMap PresentedListModel::get(int row) const {
    if (row < 0 || row >= count())
        return {};
    QVariantMap map;
    for (const auto& [role, name] : m_roles)
        map.insert(QString::fromLatin1(name), value(row, role));
    return map;
}

// Built once; each value function reads the preferences at call time, which is why a redraw picks
// up a new temperature unit.
const std::vector<ListRole<HourlyForecastViewModel>>& HourlyStripModel::roles() {
    using Cell = HourlyForecastViewModel;
    static const std::vector<ListRole<Cell>> table{
        {LabelRole, "label",
         [](const KeyValueStorageProtocol&, const Cell& cell) { return QVariant(cell.label()); }},
        {IconNameRole, "iconName",
         [](const KeyValueStorageProtocol&, const Cell& cell) {
             return QVariant(present::conditionIcon(cell.icon));
         }},
        {TemperatureTextRole, "temperatureText",
         [](const KeyValueStorageProtocol& prefs, const Cell& cell) {
             return QVariant(present::forecastTemperatureText(prefs, cell.temperature));
         }},
    };
    return table;
}

HourlyStripModel::HourlyStripModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                                   QObject* parent)
    : PresentedListModel(prefs, language, namesOf(roles()), parent) {}

// Uses the shared language manager for language changes.
HourlyStripModel::HourlyStripModel(const KeyValueStorageProtocol& prefs, QObject* parent)
    : HourlyStripModel(prefs, present::LanguageManager::shared(), parent) {}

// Replaces every row with a reset; countChanged follows only if the number of hours differs.
void HourlyStripModel::setItems(std::vector<HourlyForecastViewModel> items) {
    resetRows(m_items, std::move(items));
}

QVariant HourlyStripModel::value(int row, int role) const {
    return roleValue(roles(), prefs(), m_items[std::size_t(row)], role);
}

const std::vector<ListRole<WeekDayForecastViewModel>>& WeekListModel::roles() {
    using Day = WeekDayForecastViewModel;
    static const std::vector<ListRole<Day>> table{
        {DayLabelRole, "dayLabel",
         [](const KeyValueStorageProtocol&, const Day& day) { return QVariant(day.dayLabel()); }},
        {IconNameRole, "iconName",
         [](const KeyValueStorageProtocol&, const Day& day) {
             return QVariant(present::conditionIcon(day.icon));
         }},
        {MinTemperatureTextRole, "minTemperatureText",
         [](const KeyValueStorageProtocol& prefs, const Day& day) {
             return QVariant(present::forecastTemperatureText(prefs, day.minTemperature));
         }},
        {MaxTemperatureTextRole, "maxTemperatureText",
         [](const KeyValueStorageProtocol& prefs, const Day& day) {
             return QVariant(present::forecastTemperatureText(prefs, day.maxTemperature));
         }},
    };
    return table;
}

namespace {

// The day list's roles with the two bar roles, which depend on the whole list and so are not in the
// per-row table.
std::vector<std::pair<int, QByteArray>> weekRoleNames() {
    // The bar roles come after the table's roles, so their numbers and names are appended here by
    // hand.
    auto names = namesOf(WeekListModel::roles());
    names.emplace_back(WeekListModel::RangeStartRole, QByteArray("rangeStart"));
    names.emplace_back(WeekListModel::RangeEndRole, QByteArray("rangeEnd"));
    return names;
}

} // namespace

WeekListModel::WeekListModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                             QObject* parent)
    : PresentedListModel(prefs, language, weekRoleNames(), parent) {}

WeekListModel::WeekListModel(const KeyValueStorageProtocol& prefs, QObject* parent)
    : WeekListModel(prefs, present::LanguageManager::shared(), parent) {}

// The scale is worked out before the reset, so views rereading the rows see the new range.
// Example: days (3, 10) and (14, 5) give coldest 3 and warmest 14; an empty list leaves both at 0.
void WeekListModel::setItems(std::vector<WeekDayForecastViewModel> items) {
    m_coldest = m_warmest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A day whose extremes arrive swapped still spans the same stretch of the scale.
        const double low = std::min(items[i].minTemperature, items[i].maxTemperature);
        const double high = std::max(items[i].minTemperature, items[i].maxTemperature);
        // The first day seeds both ends, so the starting zeros never widen the scale.
        m_coldest = i == 0 ? low : std::min(m_coldest, low);
        m_warmest = i == 0 ? high : std::max(m_warmest, high);
    }
    resetRows(m_items, std::move(items));
}

// Example on a scale of 3…14 (span 11): a day of 5 to 14 gives start (5 − 3) / 11 ≈ 0.18 and end
// 1.
std::pair<double, double> WeekListModel::range(int row) const {
    if (row < 0 || row >= count())
        return {0, 0};
    const WeekDayForecastViewModel& day = m_items[std::size_t(row)];
    const double span = m_warmest - m_coldest;
    // Every day at one temperature: each bar fills the scale rather than dividing by nothing.
    if (span <= 0)
        return {0, 1};
    const double low = std::min(day.minTemperature, day.maxTemperature);
    const double high = std::max(day.minTemperature, day.maxTemperature);
    return {(low - m_coldest) / span, (high - m_coldest) / span};
}

// The bar roles are not in the per-row table and are answered first; any other role goes through
// the table.
QVariant WeekListModel::value(int row, int role) const {
    if (role == RangeStartRole)
        return range(row).first;
    if (role == RangeEndRole)
        return range(row).second;
    return roleValue(roles(), prefs(), m_items[std::size_t(row)], role);
}

// Example: 10, 15 and 20 give 0, 0.5 and 1; an empty input gives an empty list.
QVariantList temperatureLevels(const std::vector<double>& temperatures) {
    QVariantList levels;
    if (temperatures.empty())
        return levels;
    const auto [coldest, warmest] = std::minmax_element(temperatures.begin(), temperatures.end());
    const double span = *warmest - *coldest;
    for (double temperature : temperatures)
        levels.append(span > 0 ? (temperature - *coldest) / span : 0.5);
    return levels;
}

// Tiles carry finished texts, so these functions ignore the preferences and pass the tile's fields
// through.
const std::vector<ListRole<CellModel>>& CellListModel::roles() {
    static const std::vector<ListRole<CellModel>> table{
        {SymbolRole, "symbol",
         [](const KeyValueStorageProtocol&, const CellModel& cell) { return QVariant(cell.icon); }},
        {TitleRole, "title",
         [](const KeyValueStorageProtocol&, const CellModel& cell) { return QVariant(cell.title); }},
        {ValueRole, "value",
         [](const KeyValueStorageProtocol&, const CellModel& cell) { return QVariant(cell.value); }},
    };
    return table;
}

CellListModel::CellListModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                             QObject* parent)
    : PresentedListModel(prefs, language, namesOf(roles()), parent) {}

CellListModel::CellListModel(const KeyValueStorageProtocol& prefs, QObject* parent)
    : CellListModel(prefs, present::LanguageManager::shared(), parent) {}

// An empty source gives an empty grid; a source that is set is called at once for the first tiles.
void CellListModel::setSource(Source source) {
    m_source = std::move(source);
    resetRows(m_cells, m_source ? m_source() : std::vector<CellModel>{});
}

// Calls the source again for freshly translated and formatted tiles. A different tile count needs
// a reset, since dataChanged cannot add or remove rows. With the same count, the tiles are swapped
// in and announced as changed in place. Without a source nothing happens.
void CellListModel::redraw() {
    if (!m_source)
        return;
    auto cells = m_source();
    if (cells.size() != m_cells.size()) {
        resetRows(m_cells, std::move(cells));
        return;
    }
    m_cells = std::move(cells);
    PresentedListModel::redraw();
}

QVariant CellListModel::value(int row, int role) const {
    return roleValue(roles(), prefs(), m_cells[std::size_t(row)], role);
}

// Uses the strip model's own table, so nested strips show the same texts as the home page's strip.
QVariantList stripVariant(const KeyValueStorageProtocol& prefs,
                          const std::vector<HourlyForecastViewModel>& cells) {
    return rowsVariant(HourlyStripModel::roles(), prefs, cells);
}

// Same for tiles, with the tile table.
QVariantList cellsVariant(const KeyValueStorageProtocol& prefs, const std::vector<CellModel>& cells) {
    return rowsVariant(CellListModel::roles(), prefs, cells);
}

} // namespace kivo::home
