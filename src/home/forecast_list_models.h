#pragma once
// List models the screens bind to. Rows keep raw values and produce their texts when asked, so a language
// change or a change of a unit preference (both followed automatically) redraws every row in place.

#include "detail_cells.h"
#include "forecast_models.h"

#include <QAbstractListModel>
#include <QByteArray>

#include <functional>
#include <utility>
#include <vector>

namespace kivo::present {
class LanguageManager;
}

namespace kivo::home {

// One role of a list: the number views ask data() for, the name QML and get(row) use, and how a row's
// value is produced. A list declares its roles once, as a table of these.
template <class Row> struct ListRole {
    int role;
    const char* name;
    QVariant (*value)(const KeyValueStorageProtocol& prefs, const Row& row);
};

// Every role of a table as a {name: value} map, for get(row) and for lists nested in a detail page.
template <class Row>
QVariantMap rowMap(const std::vector<ListRole<Row>>& roles, const KeyValueStorageProtocol& prefs,
                   const Row& row) {
    QVariantMap map;
    for (const auto& role : roles)
        map.insert(QString::fromLatin1(role.name), role.value(prefs, row));
    return map;
}

template <class Row>
std::vector<std::pair<int, QByteArray>> namesOf(const std::vector<ListRole<Row>>& roles) {
    std::vector<std::pair<int, QByteArray>> names;
    names.reserve(roles.size());
    for (const auto& role : roles)
        names.emplace_back(role.role, QByteArray(role.name));
    return names;
}

template <class Row>
QVariant roleValue(const std::vector<ListRole<Row>>& roles, const KeyValueStorageProtocol& prefs,
                   const Row& row, int role) {
    for (const auto& entry : roles)
        if (entry.role == role)
            return entry.value(prefs, row);
    return {};
}

class PresentedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `roles` pairs each role number with its name, in the order get(row) lists them.
    PresentedListModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                       std::vector<std::pair<int, QByteArray>> roles, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    virtual int count() const = 0;
    // One row as a map of role name to value, for QML and for tools.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

protected:
    virtual QVariant value(int row, int role) const = 0;
    // Re-reads every text (units and language) without changing the rows.
    virtual void redraw();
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
    std::vector<std::pair<int, QByteArray>> m_roles;
};

// The home page's hourly strip.
class HourlyStripModel : public PresentedListModel {
    Q_OBJECT
public:
    enum Role { LabelRole = Qt::UserRole + 1, IconNameRole, TemperatureTextRole };
    static const std::vector<ListRole<HourlyForecastViewModel>>& roles();

    HourlyStripModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                     QObject* parent = nullptr);
    explicit HourlyStripModel(const KeyValueStorageProtocol& prefs, QObject* parent = nullptr);
    void setItems(std::vector<HourlyForecastViewModel> items);
    const std::vector<HourlyForecastViewModel>& items() const { return m_items; }
    int count() const override { return int(m_items.size()); }

protected:
    QVariant value(int row, int role) const override;

private:
    std::vector<HourlyForecastViewModel> m_items;
};

// The home page's day list.
class WeekListModel : public PresentedListModel {
    Q_OBJECT
public:
    enum Role {
        DayLabelRole = Qt::UserRole + 1,
        IconNameRole,
        MinTemperatureTextRole,
        MaxTemperatureTextRole,
        // Where the row's temperature bar starts and ends, as fractions 0…1 of the span from the coldest
        // minimum to the warmest maximum of the whole list (the bars of all rows share one scale).
        RangeStartRole,
        RangeEndRole,
    };
    static const std::vector<ListRole<WeekDayForecastViewModel>>& roles();

    WeekListModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                  QObject* parent = nullptr);
    explicit WeekListModel(const KeyValueStorageProtocol& prefs, QObject* parent = nullptr);
    void setItems(std::vector<WeekDayForecastViewModel> items);
    const std::vector<WeekDayForecastViewModel>& items() const { return m_items; }
    int count() const override { return int(m_items.size()); }
    // The bar of `row` on the list's shared scale: {start, end}, both in 0…1.
    std::pair<double, double> range(int row) const;

protected:
    QVariant value(int row, int role) const override;

private:
    std::vector<WeekDayForecastViewModel> m_items;
    double m_coldest = 0;
    double m_warmest = 0;
};

// Temperatures as levels 0…1 between the coldest (0) and the warmest (1) of them; all levels are 0.5 when
// every temperature is the same. For drawing a curve of a day's hours.
QVariantList temperatureLevels(const std::vector<double>& temperatures);

// A grid of detail tiles. The tiles are rebuilt from their source on every redraw, since a tile is
// translated and formatted when it is made.
class CellListModel : public PresentedListModel {
    Q_OBJECT
public:
    enum Role { SymbolRole = Qt::UserRole + 1, TitleRole, ValueRole };
    static const std::vector<ListRole<CellModel>>& roles();

    using Source = std::function<std::vector<CellModel>()>;
    CellListModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                  QObject* parent = nullptr);
    explicit CellListModel(const KeyValueStorageProtocol& prefs, QObject* parent = nullptr);
    void setSource(Source source);
    const std::vector<CellModel>& cells() const { return m_cells; }
    int count() const override { return int(m_cells.size()); }

protected:
    QVariant value(int row, int role) const override;
    void redraw() override;

private:
    Source m_source;
    std::vector<CellModel> m_cells;
};

// Lists nested in the detail screens' pages, each row a {role name: value} map.
QVariantList stripVariant(const KeyValueStorageProtocol& prefs,
                          const std::vector<HourlyForecastViewModel>& cells);
QVariantList cellsVariant(const KeyValueStorageProtocol& prefs, const std::vector<CellModel>& cells);

} // namespace kivo::home
