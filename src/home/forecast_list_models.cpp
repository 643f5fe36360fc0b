#include "forecast_list_models.h"

#include "present/condition_catalogue.h"
#include "present/language_manager.h"
#include "present/units.h"

namespace kivo::home {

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
    QVariantMap map;
    if (row < 0 || row >= count())
        return map;
    for (int i = 0; i < m_roles.size(); ++i)
        map.insert(QString::fromLatin1(m_roles[i]), value(row, i));
    return map;
}

HourlyStripModel::HourlyStripModel(const KeyValueStorageProtocol& prefs, QObject* parent)
    : PresentedListModel(prefs, {"label", "iconName", "temperatureText"}, parent) {}

void HourlyStripModel::setItems(std::vector<HourlyForecastViewModel> items) {
    resetRows(m_items, std::move(items));
}

QVariant HourlyStripModel::value(int row, int role) const {
    const auto& cell = m_items[std::size_t(row)];
    switch (role) {
    case 0:
        return cell.label();
    case 1:
        return present::conditionIcon(cell.icon);
    default:
        return present::forecastTemperatureText(prefs(), cell.temperature);
    }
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
    : PresentedListModel(prefs, {"symbol", "title", "value"}, parent) {}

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
    const auto& cell = m_cells[std::size_t(row)];
    switch (role) {
    case 0:
        return cell.icon;
    case 1:
        return cell.title;
    default:
        return cell.value;
    }
}

QVariantList stripVariant(const KeyValueStorageProtocol& prefs,
                          const std::vector<HourlyForecastViewModel>& cells) {
    QVariantList list;
    for (const auto& cell : cells) {
        list.append(QVariantMap{
            {QStringLiteral("label"), cell.label()},
            {QStringLiteral("iconName"), present::conditionIcon(cell.icon)},
            {QStringLiteral("temperatureText"), present::forecastTemperatureText(prefs, cell.temperature)}});
    }
    return list;
}

QVariantList cellsVariant(const std::vector<CellModel>& cells) {
    QVariantList list;
    for (const auto& cell : cells) {
        list.append(QVariantMap{{QStringLiteral("symbol"), cell.icon},
                                {QStringLiteral("title"), cell.title},
                                {QStringLiteral("value"), cell.value}});
    }
    return list;
}

} // namespace kivo::home
