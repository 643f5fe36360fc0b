#pragma once
// The observable models of the daily and hourly detail screens. Each is built once from the snapshot the
// screen was opened with and never refetches; afterwards only the selected page changes.

#include "forecast_list_models.h"

#include <QObject>

#include <algorithm>

#include <optional>
#include <vector>

namespace kivo::home {

class DailyPagesModel;
class HourlyPagesModel;

class DailyViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int activeTabIndex READ activeTabIndex WRITE setActiveTabIndex NOTIFY activeTabIndexChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    // Roles weekdayName, monthDayText, iconName, maxTemperatureText, minTemperatureText, hourlyStrip
    // (list of {label, iconName, temperatureText}), cells (list of {symbol, title, value}),
    // temperatureCurve (the strip's temperatures as levels 0…1).
    Q_PROPERTY(QAbstractListModel* days READ days CONSTANT)

public:
    // `now` stands in for the current instant wherever a rule needs one; `language` is the manager whose
    // changes redraw the pages.
    DailyViewModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                   std::optional<WeatherData> snapshot, int selectedIndex, const QDateTime& now,
                   QObject* parent = nullptr);
    // Follows the process's language manager.
    DailyViewModel(const KeyValueStorageProtocol& prefs, std::optional<WeatherData> snapshot,
                   int selectedIndex, const QDateTime& now, QObject* parent = nullptr);
    ~DailyViewModel() override;

    QString title() const;
    const std::optional<WeatherData>& cachedData() const { return m_cachedData; }
    const std::vector<DailyModel>& dailyItems() const { return m_dailyItems; }
    int activeTabIndex() const { return m_activeTabIndex; }
    void setActiveTabIndex(int index);
    int count() const { return int(m_dailyItems.size()); }
    QAbstractListModel* days() const;
    // The selected day's page as a {role name: value} map; nothing when there is no such day.
    std::optional<QVariantMap> activePage() const;

signals:
    void activeTabIndexChanged();
    void titleChanged();

private:
    std::optional<WeatherData> m_cachedData;
    std::vector<DailyModel> m_dailyItems;
    int m_activeTabIndex = 0;
    DailyPagesModel* m_days;
};

class HourlyViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int activeTabIndex READ activeTabIndex WRITE setActiveTabIndex NOTIFY activeTabIndexChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int hoursToShow READ hoursToShow CONSTANT)
    Q_PROPERTY(int indicatorDots READ indicatorDots CONSTANT)
    // Roles clockTime, todayLabel, iconName, temperatureText, cells (list of {symbol, title, value}).
    Q_PROPERTY(QAbstractListModel* hours READ hours CONSTANT)

public:
    HourlyViewModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                    std::optional<HourlyItemForecast> document, int selectedIndex, QObject* parent = nullptr);
    // Follows the process's language manager.
    HourlyViewModel(const KeyValueStorageProtocol& prefs, std::optional<HourlyItemForecast> document,
                    int selectedIndex, QObject* parent = nullptr);
    ~HourlyViewModel() override;

    QString title() const;
    const std::optional<HourlyItemForecast>& cachedData() const { return m_cachedData; }
    const std::vector<HourlyModel>& hourlyItems() const { return m_hourlyItems; }
    int activeTabIndex() const { return m_activeTabIndex; }
    void setActiveTabIndex(int index);
    int count() const { return int(m_hourlyItems.size()); }
    int hoursToShow() const { return 12; }
    // The dots the page indicator shows: one per hour, at most hoursToShow().
    int indicatorDots() const { return std::min(count(), hoursToShow()); }
    QAbstractListModel* hours() const;
    // The selected hour's page as a {role name: value} map; nothing when there is no such hour.
    std::optional<QVariantMap> activePage() const;

signals:
    void activeTabIndexChanged();
    void titleChanged();

private:
    std::optional<HourlyItemForecast> m_cachedData;
    std::vector<HourlyModel> m_hourlyItems;
    int m_activeTabIndex = 0;
    HourlyPagesModel* m_hours;
};

} // namespace kivo::home
