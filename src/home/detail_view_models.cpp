/*
 * Backs the daily and hourly detail screens: each view model holds the snapshot it was opened
 * with, derives its list of day or hour models once in the constructor, and tracks the selected
 * page. A private list model per screen turns each row into role values when read, through a
 * static role table and rows taken from its owning view model. Values are therefore computed with
 * the preferences and language in effect at read time. The day pages also carry the `now` instant
 * that their date, half-day and hours-of-sun rules need.
 */
#include "detail_view_models.h"

#include "present/condition_catalogue.h"
#include "present/language.h"
#include "present/language_manager.h"
#include "present/time_format.h"

namespace kivo::home {

namespace {

// A day page is drawn from its day and the instant that stands in for "now".
struct DayPage {
    // References only: a DayPage is built per lookup in value() and must not outlive that call.
    const DailyModel& day;
    const QDateTime& now;
};

} // namespace

// Rows are the owner's day models; the owner is also the Qt parent, so it outlives this model and
// the reference to it stays valid.
class DailyPagesModel : public PresentedListModel {
public:
    enum Role {
        WeekdayNameRole = Qt::UserRole + 1,
        MonthDayTextRole,
        IconNameRole,
        MaxTemperatureTextRole,
        MinTemperatureTextRole,
        HourlyStripRole,
        CellsRole,
        TemperatureCurveRole,
    };

    static const std::vector<ListRole<DayPage>>& roles() {
        using Prefs = KeyValueStorageProtocol;
        // Built once per process; each entry pairs a role id, the name QML sees and the function
        // that computes it from the preferences and the page.
        static const std::vector<ListRole<DayPage>> table{
            {WeekdayNameRole, "weekdayName",
             [](const Prefs&, const DayPage& page) {
                 // The day's date is read as a place timestamp relative to `now` before its
                 // weekday is named and capitalised.
                 return QVariant(present::capitalizeWords(
                     present::weekdayName(present::placeTimestamp(page.day.date, page.now).date())));
             }},
            {MonthDayTextRole, "monthDayText",
             [](const Prefs&, const DayPage& page) {
                 return QVariant(present::capitalizeWords(
                     present::monthDayText(present::placeTimestamp(page.day.date, page.now).date())));
             }},
            {IconNameRole, "iconName",
             [](const Prefs&, const DayPage& page) {
                 // The icon follows the same half of the day that the tiles use; a missing icon
                 // code reads 0.
                 return QVariant(present::conditionIcon(chosenHalf(page.day, page.now).icon.value_or(0)));
             }},
            {MaxTemperatureTextRole, "maxTemperatureText",
             [](const Prefs& prefs, const DayPage& page) {
                 return QVariant(dayTemperatureText(prefs, page.day, true));
             }},
            {MinTemperatureTextRole, "minTemperatureText",
             [](const Prefs& prefs, const DayPage& page) {
                 return QVariant(dayTemperatureText(prefs, page.day, false));
             }},
            {HourlyStripRole, "hourlyStrip",
             [](const Prefs& prefs, const DayPage& page) {
                 // A day without hourly forecast gets an empty strip.
                 return QVariant(stripVariant(
                     prefs, page.day.hourlyForecast.value_or(std::vector<HourlyForecastViewModel>{})));
             }},
            {CellsRole, "cells",
             [](const Prefs& prefs, const DayPage& page) {
                 return QVariant(cellsVariant(prefs, dailyCells(prefs, page.day, page.now)));
             }},
            // The day strip's temperatures as levels 0…1, one per strip cell, for the day's curve.
            {TemperatureCurveRole, "temperatureCurve",
             [](const Prefs&, const DayPage& page) {
                 std::vector<double> temperatures;
                 for (const HourlyForecastViewModel& cell :
                      page.day.hourlyForecast.value_or(std::vector<HourlyForecastViewModel>{}))
                     temperatures.push_back(cell.temperature);
                 return QVariant(temperatureLevels(temperatures));
             }},
        };
        return table;
    }

    // Role names come from the same table as the values, so adding an entry to roles() is enough
    // to expose a new role.
    DailyPagesModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                    DailyViewModel& owner, QDateTime now)
        : PresentedListModel(prefs, language, namesOf(roles()), &owner)
        , m_owner(owner)
        , m_now(std::move(now)) {}
    // Reads the owner's count live; the owner's items are set only in its constructor.
    int count() const override { return m_owner.count(); }

protected:
    QVariant value(int row, int role) const override {
        // Builds the page from the row's day and this model's own copy of `now`, then dispatches
        // on the role through the table.
        return roleValue(roles(), prefs(), DayPage{m_owner.dailyItems()[std::size_t(row)], m_now}, role);
    }

private:
    const DailyViewModel& m_owner;
    QDateTime m_now;
};

class HourlyPagesModel : public PresentedListModel {
public:
    enum Role {
        ClockTimeRole = Qt::UserRole + 1,
        TodayLabelRole,
        IconNameRole,
        TemperatureTextRole,
        CellsRole
    };

    static const std::vector<ListRole<HourlyModel>>& roles() {
        using Prefs = KeyValueStorageProtocol;
        static const std::vector<ListRole<HourlyModel>> table{
            {ClockTimeRole, "clockTime",
             [](const Prefs&, const HourlyModel& hour) { return QVariant(present::clockTime(hour.date)); }},
            // The header reads "Today" whatever the hour's date.
            {TodayLabelRole, "todayLabel",
             [](const Prefs&, const HourlyModel&) { return QVariant(present::translate("Today")); }},
            {IconNameRole, "iconName",
             [](const Prefs&, const HourlyModel& hour) {
                 return QVariant(present::conditionIcon(hour.hourly.icon.value_or(0)));
             }},
            {TemperatureTextRole, "temperatureText",
             [](const Prefs& prefs, const HourlyModel& hour) {
                 return QVariant(hourTemperatureText(prefs, hour.hourly));
             }},
            {CellsRole, "cells",
             [](const Prefs& prefs, const HourlyModel& hour) {
                 return QVariant(cellsVariant(prefs, hourlyCells(prefs, hour)));
             }},
        };
        return table;
    }

    HourlyPagesModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                     HourlyViewModel& owner)
        : PresentedListModel(prefs, language, namesOf(roles()), &owner)
        , m_owner(owner) {}
    int count() const override { return m_owner.count(); }

protected:
    QVariant value(int row, int role) const override {
        // Hour rows need no instant: each HourlyModel carries its own date.
        return roleValue(roles(), prefs(), m_owner.hourlyItems()[std::size_t(row)], role);
    }

private:
    const HourlyViewModel& m_owner;
};

DailyViewModel::DailyViewModel(const KeyValueStorageProtocol& prefs, std::optional<WeatherData> snapshot,
                               int selectedIndex, const QDateTime& now, QObject* parent)
    : DailyViewModel(prefs, present::LanguageManager::shared(), std::move(snapshot), selectedIndex, now,
                     parent) {}

// Members initialise in declaration order, which this list relies on: the snapshot is moved in
// before makeDailyItems reads it, and the pages model is made last, after the items it counts
// exist.
DailyViewModel::DailyViewModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                               std::optional<WeatherData> snapshot, int selectedIndex, const QDateTime& now,
                               QObject* parent)
    : QObject(parent)
    , m_cachedData(std::move(snapshot))
    , m_dailyItems(makeDailyItems(m_cachedData, now))
    , m_activeTabIndex(selectedIndex)
    , m_days(new DailyPagesModel(prefs, language, *this, now)) {
    // A language change re-emits only titleChanged; the title is translated anew each time it is
    // read.
    connect(&language, &present::LanguageManager::languageChanged, this, &DailyViewModel::titleChanged);
    // An out-of-range selection falls back to the first day: index 9 with 7 days becomes 0. With
    // no days it stays 0 and activePage returns nothing.
    if (m_activeTabIndex >= count() || m_activeTabIndex < 0)
        m_activeTabIndex = 0;
}

DailyViewModel::~DailyViewModel() = default;

QAbstractListModel* DailyViewModel::days() const {
    return m_days;
}

QString DailyViewModel::title() const {
    return present::translate("Daily details");
}

std::optional<QVariantMap> DailyViewModel::activePage() const {
    // Needed because setActiveTabIndex stores any index it is given, including negative ones or
    // ones past the end.
    if (m_activeTabIndex < 0 || m_activeTabIndex >= count())
        return std::nullopt;
    return m_days->get(m_activeTabIndex);
}

void DailyViewModel::setActiveTabIndex(int index) {
    // Re-setting the current index emits nothing.
    if (index == m_activeTabIndex)
        return;
    m_activeTabIndex = index;
    emit activeTabIndexChanged();
}

HourlyViewModel::HourlyViewModel(const KeyValueStorageProtocol& prefs,
                                 std::optional<HourlyItemForecast> document, int selectedIndex,
                                 QObject* parent)
    : HourlyViewModel(prefs, present::LanguageManager::shared(), std::move(document), selectedIndex, parent) {
}

// Unlike the daily model, a negative selection is zeroed before the document is examined, and the
// upper bound is checked only when a document exists.
HourlyViewModel::HourlyViewModel(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                                 std::optional<HourlyItemForecast> document, int selectedIndex,
                                 QObject* parent)
    : QObject(parent)
    , m_cachedData(std::move(document))
    , m_activeTabIndex(selectedIndex < 0 ? 0 : selectedIndex)
    , m_hours(new HourlyPagesModel(prefs, language, *this)) {
    connect(&language, &present::LanguageManager::languageChanged, this, &HourlyViewModel::titleChanged);
    if (!m_cachedData)
        return; // an absent document leaves the list empty and the index as selected
    // The items are filled after the pages model is created; that model reads them only on demand,
    // through count() and value().
    m_hourlyItems = hourlyModels(m_cachedData);
    // e.g. selection 20 with 12 hours becomes 0.
    if (m_activeTabIndex >= count())
        m_activeTabIndex = 0;
}

HourlyViewModel::~HourlyViewModel() = default;

QAbstractListModel* HourlyViewModel::hours() const {
    return m_hours;
}

QString HourlyViewModel::title() const {
    return present::translate("Hourly details");
}

std::optional<QVariantMap> HourlyViewModel::activePage() const {
    if (m_activeTabIndex < 0 || m_activeTabIndex >= count())
        return std::nullopt;
    return m_hours->get(m_activeTabIndex);
}

void HourlyViewModel::setActiveTabIndex(int index) {
    if (index == m_activeTabIndex)
        return;
    m_activeTabIndex = index;
    emit activeTabIndexChanged();
}

} // namespace kivo::home
