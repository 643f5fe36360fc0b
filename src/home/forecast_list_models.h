#pragma once
// List models the screens bind to. Rows keep raw values and produce their texts when asked, so a language
// change (followed automatically) or a unit change (call refresh()) redraws every row in place.

#include "detail_cells.h"
#include "forecast_models.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

namespace kivo::home {

class PresentedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    PresentedListModel(const KeyValueStorageProtocol& prefs, QList<QByteArray> roles, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    virtual int count() const = 0;
    // Re-reads every text (units and language) without changing the rows.
    Q_INVOKABLE virtual void refresh();
    // One row as a map of role name to value, for QML and for tools.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

protected:
    // `role` indexes the role list given to the constructor.
    virtual QVariant value(int row, int role) const = 0;
    const KeyValueStorageProtocol& prefs() const { return *m_prefs; }

    // Replaces every row, announcing a count change only when the count changes.
    template <class T> void resetRows(std::vector<T>& rows, std::vector<T> items) {
        const bool countChanges = items.size() != rows.size();
        beginResetModel();
        rows = std::move(items);
        endResetModel();
        if (countChanges)
            emit countChanged();
    }

private:
    const KeyValueStorageProtocol* m_prefs;
    QList<QByteArray> m_roles;
};

// The home page's hourly strip: roles label, iconName, temperatureText.
class HourlyStripModel : public PresentedListModel {
    Q_OBJECT
public:
    explicit HourlyStripModel(const KeyValueStorageProtocol& prefs, QObject* parent = nullptr);
    void setItems(std::vector<HourlyForecastViewModel> items);
    const std::vector<HourlyForecastViewModel>& items() const { return m_items; }
    int count() const override { return int(m_items.size()); }

protected:
    QVariant value(int row, int role) const override;

private:
    std::vector<HourlyForecastViewModel> m_items;
};

// The home page's day list: roles dayLabel, iconName, minTemperatureText, maxTemperatureText.
class WeekListModel : public PresentedListModel {
    Q_OBJECT
public:
    explicit WeekListModel(const KeyValueStorageProtocol& prefs, QObject* parent = nullptr);
    void setItems(std::vector<WeekDayForecastViewModel> items);
    const std::vector<WeekDayForecastViewModel>& items() const { return m_items; }
    int count() const override { return int(m_items.size()); }

protected:
    QVariant value(int row, int role) const override;

private:
    std::vector<WeekDayForecastViewModel> m_items;
};

// A grid of detail tiles: roles symbol, title, value. The tiles are rebuilt from their source on refresh,
// since titles are translated when a tile is made.
class CellListModel : public PresentedListModel {
    Q_OBJECT
public:
    using Source = std::function<std::vector<CellModel>()>;
    explicit CellListModel(const KeyValueStorageProtocol& prefs, QObject* parent = nullptr);
    void setSource(Source source);
    const std::vector<CellModel>& cells() const { return m_cells; }
    int count() const override { return int(m_cells.size()); }
    void refresh() override;

protected:
    QVariant value(int row, int role) const override;

private:
    Source m_source;
    std::vector<CellModel> m_cells;
};

// Helpers shared by the detail screens' pages.
QVariantList stripVariant(const KeyValueStorageProtocol& prefs,
                          const std::vector<HourlyForecastViewModel>& cells);
QVariantList cellsVariant(const std::vector<CellModel>& cells);

} // namespace kivo::home
