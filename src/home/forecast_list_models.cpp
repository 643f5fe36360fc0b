#include "forecast_list_models.h"

#include "present/condition_catalogue.h"
#include "present/language_manager.h"
#include "present/units.h"

namespace kivo::home {
namespace {

// One row as a map from role name to value: what QML's get(row) and the detail pages' lists hand out.
template <class Value> QVariantMap rowMap(const QList<QByteArray>& roles, Value value) {
    QVariantMap map;
    for (int i = 0; i < roles.size(); ++i)
        map.insert(QString::fromLatin1(roles[i]), value(i));
    return map;
}

template <class T, class Value>
QVariantList rowsVariant(const std::vector<T>& rows, const QList<QByteArray>& roles, Value value) {
    QVariantList list;
    for (const T& row : rows)
        list.append(rowMap(roles, [&](int role) { return value(row, role); }));
    return list;
}

const QList<QByteArray> kStripRoles{"label", "iconName", "temperatureText"};

QVariant stripValue(const KeyValueStorageProtocol& prefs, const HourlyForecastViewModel& cell, int role) {
    switch (role) {
    case 0:
        return cell.label();
    case 1:
        return present::conditionIcon(cell.icon);
    default:
        return present::forecastTemperatureText(prefs, cell.temperature);
    }
}

const QList<QByteArray> kCellRoles{"symbol", "title", "value"};

QVariant cellValue(const CellModel& cell, int role) {
    switch (role) {
    case 0:
        return cell.icon;
    case 1:
        return cell.title;
    default:
        return cell.value;
    }
}

} // namespace

PresentedListModel::PresentedListModel(const KeyValueStorageProtocol& prefs, QList<QByteArray> roles,
                                       QObject* parent)
    : QAbstractListModel(parent)
    , m_prefs(&prefs)
    , m_roles(std::move(roles)) {
    connect(&present::LanguageManager::shared(), &present::LanguageManager::languageChanged, this,
            &PresentedListModel::refresh);
}

QVariant PresentedListModel::data(const QModelIndex& index, int role) const {
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || column < 0 ||
        column >= m_roles.size())
        return {};
    return value(index.row(), column);
}

QHash<int, QByteArray> PresentedListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles[i]);
    return names;
}

void PresentedListModel::refresh() {
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1));
}

QVariantMap PresentedListModel::get(int row) const {
    if (row < 0 || row >= count())
        return {};
    return rowMap(m_roles, [&](int role) { return value(row, role); });
}

HourlyStripModel::HourlyStripModel(const KeyValueStorageProtocol& prefs, QObject* parent)
    : PresentedListModel(prefs, kStripRoles, parent) {}

void HourlyStripModel::setItems(std::vector<HourlyForecastViewModel> items) {
    resetRows(m_items, std::move(items));
}

QVariant HourlyStripModel::value(int row, int role) const {
    return stripValue(prefs(), m_items[std::size_t(row)], role);
}

WeekListModel::WeekListModel(const KeyValueStorageProtocol& prefs, QObject* parent)
    : PresentedListModel(prefs, {"dayLabel", "iconName", "minTemperatureText", "maxTemperatureText"},
                         parent) {}

void WeekListModel::setItems(std::vector<WeekDayForecastViewModel> items) {
    resetRows(m_items, std::move(items));
}

QVariant WeekListModel::value(int row, int role) const {
    const auto& day = m_items[std::size_t(row)];
    switch (role) {
    case 0:
        return day.dayLabel();
    case 1:
        return present::conditionIcon(day.icon);
    case 2:
        return present::forecastTemperatureText(prefs(), day.minTemperature);
    default:
        return present::forecastTemperatureText(prefs(), day.maxTemperature);
    }
}

CellListModel::CellListModel(const KeyValueStorageProtocol& prefs, QObject* parent)
    : PresentedListModel(prefs, kCellRoles, parent) {}

void CellListModel::setSource(Source source) {
    m_source = std::move(source);
    resetRows(m_cells, m_source ? m_source() : std::vector<CellModel>{});
}

void CellListModel::refresh() {
    if (!m_source)
        return;
    auto cells = m_source();
    if (cells.size() != m_cells.size()) {
        resetRows(m_cells, std::move(cells));
        return;
    }
    m_cells = std::move(cells);
    PresentedListModel::refresh();
}

QVariant CellListModel::value(int row, int role) const {
    return cellValue(m_cells[std::size_t(row)], role);
}

QVariantList stripVariant(const KeyValueStorageProtocol& prefs,
                          const std::vector<HourlyForecastViewModel>& cells) {
    return rowsVariant(cells, kStripRoles, [&](const HourlyForecastViewModel& cell, int role) {
        return stripValue(prefs, cell, role);
    });
}

QVariantList cellsVariant(const std::vector<CellModel>& cells) {
    return rowsVariant(cells, kCellRoles, cellValue);
}

} // namespace kivo::home
