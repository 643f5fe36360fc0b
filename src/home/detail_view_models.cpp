#include "detail_view_models.h"

#include "present/condition_catalogue.h"
#include "present/language.h"
#include "present/time_format.h"

namespace kivo::home {

class DailyPagesModel : public PresentedListModel {
public:
    DailyPagesModel(const KeyValueStorageProtocol& prefs, const DailyViewModel& owner, QDateTime now)
        : PresentedListModel(prefs,
                             {"weekdayName", "monthDayText", "iconName", "maxTemperatureText",
                              "minTemperatureText", "hourlyStrip", "cells"},
                             const_cast<DailyViewModel*>(&owner))
        , m_owner(owner)
        , m_now(std::move(now)) {}
    int count() const override { return m_owner.count(); }

protected:
    QVariant value(int row, int role) const override {
        const DailyModel& day = m_owner.dailyItems()[std::size_t(row)];
        const QDateTime instant = present::parseTimestamp(day.date, m_now);
        switch (role) {
        case 0:
            return present::capitalizeWords(present::weekdayName(instant));
        case 1:
            return present::capitalizeWords(present::monthDayText(instant));
        case 2:
            return present::conditionIcon(chosenHalf(day, m_now).icon.value_or(0));
        case 3:
            return dayTemperatureText(prefs(), day, true);
        case 4:
            return dayTemperatureText(prefs(), day, false);
        case 5:
            return stripVariant(prefs(), day.hourlyForecast.value_or(std::vector<HourlyForecastViewModel>{}));
        default:
            return cellsVariant(dailyCells(prefs(), day, m_now));
        }
    }

private:
    const DailyViewModel& m_owner;
    QDateTime m_now;
};

class HourlyPagesModel : public PresentedListModel {
public:
    HourlyPagesModel(const KeyValueStorageProtocol& prefs, const HourlyViewModel& owner)
        : PresentedListModel(prefs, {"clockTime", "todayLabel", "iconName", "temperatureText", "cells"},
                             const_cast<HourlyViewModel*>(&owner))
        , m_owner(owner) {}
    int count() const override { return m_owner.count(); }

protected:
    QVariant value(int row, int role) const override {
        const HourlyModel& hour = m_owner.hourlyItems()[std::size_t(row)];
        switch (role) {
        case 0:
            return present::clockTime(hour.date);
        case 1:
            return present::translate("Today"); // whatever the hour's date
        case 2:
            return present::conditionIcon(hour.hourly.icon.value_or(0));
        case 3:
            return hourTemperatureText(prefs(), hour.hourly);
        default:
            return cellsVariant(hourlyCells(prefs(), hour));
        }
    }

private:
    const HourlyViewModel& m_owner;
};

DailyViewModel::DailyViewModel(const KeyValueStorageProtocol& prefs, std::optional<WeatherData> snapshot,
                               int selectedIndex, const QDateTime& now, QObject* parent)
    : QObject(parent)
    , m_cachedData(std::move(snapshot))
    , m_dailyItems(makeDailyItems(m_cachedData, now))
    , m_activeTabIndex(selectedIndex)
    , m_days(new DailyPagesModel(prefs, *this, now)) {
    if (m_activeTabIndex >= count() || m_activeTabIndex < 0)
        m_activeTabIndex = 0;
}

DailyViewModel::~DailyViewModel() = default;

QAbstractListModel* DailyViewModel::days() const {
    return m_days;
}

void DailyViewModel::setActiveTabIndex(int index) {
    if (index == m_activeTabIndex)
        return;
    m_activeTabIndex = index;
    emit activeTabIndexChanged();
}

HourlyViewModel::HourlyViewModel(const KeyValueStorageProtocol& prefs,
                                 std::optional<HourlyItemForecast> document, int selectedIndex,
                                 QObject* parent)
    : QObject(parent)
    , m_cachedData(std::move(document))
    , m_activeTabIndex(selectedIndex < 0 ? 0 : selectedIndex)
    , m_hours(new HourlyPagesModel(prefs, *this)) {
    if (!m_cachedData)
        return; // an absent document leaves the list empty and the index as selected
    m_hourlyItems = hourlyModels(m_cachedData);
    if (m_activeTabIndex >= count())
        m_activeTabIndex = 0;
}

HourlyViewModel::~HourlyViewModel() = default;

QAbstractListModel* HourlyViewModel::hours() const {
    return m_hours;
}

void HourlyViewModel::setActiveTabIndex(int index) {
    if (index == m_activeTabIndex)
        return;
    m_activeTabIndex = index;
    emit activeTabIndexChanged();
}

} // namespace kivo::home
