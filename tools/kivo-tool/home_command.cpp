// kivo-tool home: drives the app's home view model from a script, one action per line, over the real
// gateway client, repositories and stores, and prints the view model's published state after each action.
// Location comes from a scripted position source, connectivity is set by the script, and delays run in
// virtual time that `settle` and `wait` move on.

#include "client.h"
#include "command.h"

#include "analytics/analytics_service.h"
#include "home/home_view_model.h"
#include "location/location_manager.h"
#include "platform/analytics_client.h"
#include "platform/connectivity.h"
#include "platform/location_authorization.h"
#include "platform/location_service.h"
#include "platform/location_sources.h"
#include "platform/scheduler.h"
#include "present/units.h"
#include "repo/current_location_repo.h"
#include "repo/weather_repo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <fstream>
#include <iostream>

namespace kivo::tool {
namespace {

using namespace std::chrono_literals;
using home::FavouriteLocation;
using home::HomeViewModel;

// The event names the view model sent, for the script's output; forwards everything to the app's service
// (which writes the analytics log only while collection is on).
class EventRecorder final : public AnalyticsProtocol {
public:
    // Forwards every call to next, which must be non-null, and keeps the names of string-named
    // events for the script's report.
    explicit EventRecorder(std::shared_ptr<AnalyticsProtocol> next)
        : m_next(std::move(next)) {}

    // Returns the names recorded since the last call and empties the list, so each report carries
    // only its own action's events.
    QStringList take() { return std::exchange(m_events, {}); }

    // Enum-typed events are forwarded but not recorded. Only the string-named overload below adds
    // to the list.
    void logEvent(AnalyticsEvent event,
                  const std::optional<QMap<AnalyticsParameter, AnalyticsProperty>>& parameters) override {
        m_next->logEvent(event, parameters);
    }
    void logEvent(const QString& name, const std::optional<QVariantMap>& parameters) override {
        m_events << name;
        m_next->logEvent(name, parameters);
    }
    void setUserProperties(const QVariantMap& properties) override { m_next->setUserProperties(properties); }

private:
    std::shared_ptr<AnalyticsProtocol> m_next;
    QStringList m_events;
};

// An absent string becomes JSON null rather than an empty string, so the script can tell the two
// apart.
QJsonValue text(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Builds one JSON snapshot of the view model's published state: one object per favourite page,
// plus the flags and search state.
QJsonObject stateOf(const HomeViewModel& vm, const KeyValueStorageProtocol& prefs) {
    QJsonArray pages;
    for (const FavouriteLocation& page : vm.favouriteLocations()) {
        // A page may have no location, in which case name, code and id are all null.
        const Location* place = page.location ? &*page.location : nullptr;
        // Text values are optional, and an absent one is shown as null.
        const auto field = [](const Text& value) {
            return value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue(QJsonValue::Null);
        };
        QJsonValue temperature = QJsonValue::Null;
        if (page.weatherData) {
            const CurrentWeather* current = page.weatherData->current ? &*page.weatherData->current : nullptr;
            // Present only when the page has weather data. The text follows the preferences'
            // units, and a degree sign is appended.
            temperature = present::currentTemperatureText(prefs, current, place) + QStringLiteral(u"\u00B0");
        }
        pages.append(QJsonObject{{"name", place ? field(place->locationName) : QJsonValue(QJsonValue::Null)},
                                 {"code", place ? field(place->code) : QJsonValue(QJsonValue::Null)},
                                 {"id", place ? field(place->id) : QJsonValue(QJsonValue::Null)},
                                 {"hasWeather", page.weatherData.has_value()},
                                 {"temperature", temperature}});
    }
    QJsonValue results = QJsonValue::Null;
    // searchResults stays null when there are no results to show, and becomes an array (possibly
    // empty) when there are. This keeps "not searched" distinct from "nothing found".
    if (vm.searchResults()) {
        QJsonArray names;
        for (const Location& place : *vm.searchResults())
            names.append(QString::fromStdString(place.locationName.value_or("")));
        results = names;
    }
    return QJsonObject{
        {"favouriteLocations", pages},
        {"activeTabIndex", vm.activeTabIndex()},
        {"activeLocation",
         vm.activeLocation() ? text(vm.activeLocation()->code()) : QJsonValue(QJsonValue::Null)},
        {"isLoading", vm.isLoading()},
        {"hasCompletedInitialWeatherLoad", vm.hasCompletedInitialWeatherLoad()},
        {"showSearch", vm.showSearch()},
        {"showLocationsViewAlert", vm.showLocationsViewAlert()},
        {"showSavedLocationLimitAlert", vm.showSavedLocationLimitAlert()},
        {"shouldShowNoInternetView", vm.shouldShowNoInternetView()},
        {"showAlertToRedirectToSettings", vm.showAlertToRedirectToSettings()},
        {"searchKeyword", text(vm.searchKeyword())},
        {"searchResults", results},
        {"shouldShowNoResults", vm.shouldShowNoResults()},
        {"totalNumberOfFavouriteLocations", vm.totalNumberOfFavouriteLocations()},
        {"isLoadingMoreSavedLocations", vm.isLoadingMoreSavedLocations()},
        {"isOfflineAtLaunch", vm.isOfflineAtLaunch()},
        {"isOfflineOnRefresh", vm.isOfflineOnRefresh()},
    };
}

// Gives a number only when the whole text parses as an int. "3" gives 3 and "-1" gives -1, while
// "3x" gives nothing. Callers check the range themselves.
std::optional<int> wholeNumber(const QString& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Builds the home view model over the real client and repositories, but with a scripted position
// source, a scripted permission prompt and a manual scheduler. It then runs one script action at a
// time.
class HomeDriver {
public:
    // The prompt mode decides how the scripted settings prompt answers a permission request.
    HomeDriver(Client& client, platform::LocationAuthorizationStatus permission,
               platform::SettingLocationPrompt::Mode promptMode, std::shared_ptr<AnalyticsProtocol> analytics)
        : m_client(client)
        , m_prompt(std::make_shared<platform::SettingLocationPrompt>(promptMode))
        , m_authorization(std::make_shared<platform::LocationAuthorization>(nullptr, m_prompt))
        , m_positions(std::make_shared<platform::ScriptedPositionSource>())
        , m_events(std::make_shared<EventRecorder>(std::move(analytics))) {
        // The initial permission is set before the location service is built over the
        // authorization.
        m_authorization->setStatus(permission);
        m_locationService = std::make_shared<platform::LocationService>(m_authorization, m_positions);
        m_locationManager = std::make_unique<LocationManager>(client.preferences(), m_locationService);
        const DateProvider clock = systemDateProvider();
        const std::shared_ptr<UserDefaultsProtocol> weatherCache = WeatherRepo::openCache();
        // WeatherRepo and SavedLocationsCache share one opened weather cache. The language is
        // captured by value for the language provider.
        m_viewModel = std::make_unique<HomeViewModel>(home::HomeDependencies{
            client.weatherService(),
            std::make_shared<WeatherRepo>(client.weatherService(), clock, weatherCache),
            std::make_shared<CurrentLocationRepo>(client.weatherService(), clock,
                                                  CurrentLocationRepo::openCache()),
            client.preferences(),
            m_locationManager.get(),
            m_events.get(),
            &client.connectivity(),
            &m_scheduler,
            clock,
            [language = client.language()] { return std::optional<QString>(language); },
            nullptr,
            std::make_shared<SavedLocationsCache>(weatherCache),
        });
    }

    // The view model holds raw pointers to the location manager, the event recorder and the
    // scheduler. It is destroyed before the manager and before the driver's remaining members.
    ~HomeDriver() {
        m_viewModel.reset();
        m_locationManager.reset();
    }

    // Runs one action; false with a message when the line is not one.
    bool run(const QString& line, QString& problem) {
        // The first word is the action, and rest is everything after the first space. Actions
        // compared against the whole line take no arguments, so "refresh now" is reported as
        // unknown action 'refresh'.
        const QString action = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        HomeViewModel& vm = *m_viewModel;
        // Demands exactly one integer word. Otherwise it sets the problem text, e.g. "tab takes
        // one page number".
        const auto pageIndex = [&](std::optional<int>& out) {
            out = words.size() == 1 ? wholeNumber(words[0]) : std::nullopt;
            if (!out)
                problem = action + QStringLiteral(" takes one page number");
            return out.has_value();
        };
        std::optional<int> n;

        if (action == QLatin1String("permission")) {
            // The whole rest is parsed, so "permission denied" works but a status followed by
            // extra words does not.
            const auto status = platform::parseLocationAuthorizationStatus(rest);
            if (!status) {
                problem =
                    QStringLiteral("permission takes notDetermined, restricted, denied, authorizedWhenInUse, "
                                   "authorizedAlways or other");
                return false;
            }
            m_authorization->setStatus(*status);
        } else if (action == QLatin1String("position")) {
            // Both coordinates need exactly two words, within ±90 and ±180. The pair goes to the
            // scripted source as the next fix.
            const auto latitude =
                words.size() == 2 ? parseCoordinate(words[0].toStdString(), 90) : std::nullopt;
            const auto longitude =
                words.size() == 2 ? parseCoordinate(words[1].toStdString(), 180) : std::nullopt;
            if (!latitude || !longitude) {
                problem = QStringLiteral("position takes LAT (-90 to 90) and LON (-180 to 180)");
                return false;
            }
            m_positions->deliver({*latitude, *longitude});
        } else if (line == QLatin1String("position-fail")) {
            m_positions->fail();
        } else if (line == QLatin1String("position-empty")) {
            m_positions->deliverEmpty();
        } else if (line == QLatin1String("home-shown")) {
            vm.requestLocationAuthorizationIfNeeded();
        } else if (action == QLatin1String("search")) {
            vm.search(rest);
        } else if (line == QLatin1String("clear-search")) {
            vm.clearSearch();
        } else if (action == QLatin1String("add")) {
            if (!pageIndex(n))
                return false;
            // N indexes the current search results. With two results, "add 2" fails with "no
            // search result 2".
            if (!vm.searchResults() || *n < 0 || *n >= int(vm.searchResults()->size())) {
                problem = QStringLiteral("no search result %1").arg(*n);
                return false;
            }
            vm.addFavourite((*vm.searchResults())[std::size_t(*n)]);
        } else if (action == QLatin1String("delete") || action == QLatin1String("select")) {
            if (!pageIndex(n))
                return false;
            // vm.favourite(N) gives nothing for a page that does not exist, which is reported as
            // "no page N".
            const std::optional<FavouriteLocation> page = vm.favourite(*n);
            if (!page) {
                problem = QStringLiteral("no page %1").arg(*n);
                return false;
            }
            // select uses the page's id. delete passes the location's id, or nothing when the page
            // has no location or id.
            if (action == QLatin1String("select"))
                vm.selectFavourite(page->id);
            else
                vm.removeFavourite(page->location && page->location->id
                                       ? std::optional<QString>(QString::fromStdString(*page->location->id))
                                       : std::nullopt);
        } else if (action == QLatin1String("tab") || action == QLatin1String("swipe")) {
            if (!pageIndex(n))
                return false;
            // Only swipe marks the change as made by the user before setting the tab. tab sets it
            // without that mark.
            if (action == QLatin1String("swipe"))
                vm.setUserSwipped(true);
            vm.setActiveTabIndex(*n);
        } else if (line == QLatin1String("refresh")) {
            // Shared, so a refresh that outlasts the wait has somewhere to say so.
            const auto done = std::make_shared<bool>(false);
            // The coroutine lambda is invoked at once. It sets the shared flag when the refresh
            // finishes, however long after this action that is.
            [](HomeViewModel& vm, std::shared_ptr<bool> done) -> QCoro::Task<void> {
                co_await vm.refresh();
                *done = true;
            }(vm, done);
            // Waits in real time until the refresh finishes, or for at most 70 s.
            spinUntil([&] { return *done; }, 70s);
        } else if (line == QLatin1String("apply")) {
            vm.applyPendingWeatherRefresh();
        } else if (line == QLatin1String("load-more")) {
            vm.loadMoreSavedLocations();
        } else if (line == QLatin1String("reload")) {
            vm.loadSavedLocations({});
        } else if (line == QLatin1String("use-current-location")) {
            vm.useCurrentLocation();
        } else if (line == QLatin1String("close")) {
            vm.closeLocations();
        } else if (line == QLatin1String("offline") || line == QLatin1String("online")) {
            // Connectivity is switched on the client, which the view model observes through the
            // connectivity object passed to it.
            m_client.setOnline(line == QLatin1String("online"));
        } else if (action == QLatin1String("wait")) {
            // One non-negative number of milliseconds. "wait -5" and "wait" without a number are
            // rejected.
            const auto ms = words.size() == 1 ? wholeNumber(words[0]) : std::nullopt;
            if (!ms || *ms < 0) {
                problem = QStringLiteral("wait takes a number of milliseconds");
                return false;
            }
            waitReal(std::chrono::milliseconds(*ms));
        } else if (line == QLatin1String("settle")) {
            settle();
        } else {
            problem = QStringLiteral("unknown action '%1'").arg(action);
            return false;
        }
        // What the action posted for "right after" is part of its outcome.
        QCoreApplication::processEvents();
        return true;
    }

    // Drains the recorded events, so each output line pairs an action with the events it caused
    // and the state after it.
    QJsonObject report(const QString& line) {
        QJsonArray events;
        for (const QString& name : m_events->take())
            events.append(name);
        return QJsonObject{
            {"action", line}, {"state", stateOf(*m_viewModel, *m_client.preferences())}, {"events", events}};
    }

private:
    // Handles events in waits of up to 10 ms until the predicate holds or the real-time limit
    // passes.
    template <class Done> void spinUntil(Done done, std::chrono::milliseconds limit) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < limit.count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }

    // Real time passes; the view model's own delays move along with it.
    void waitReal(std::chrono::milliseconds duration) {
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 moved = 0;
        // Each pass advances the manual scheduler by the real time since the previous pass, capped
        // at the duration. The total moved therefore never exceeds the requested wait.
        while (elapsed.elapsed() < duration.count()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            const qint64 now = std::min<qint64>(elapsed.elapsed(), duration.count());
            m_scheduler.advance(std::chrono::milliseconds(now - moved));
            moved = now;
        }
    }

    // Until nothing of the view model is under way: answers are awaited in real time, delays are skipped
    // over in virtual time. At most 70 s of real time.
    void settle() {
        QElapsedTimer elapsed;
        elapsed.start();
        int quiet = 0;
        // Settling is capped at 70 000 ms of real time, and returns earlier once quiet.
        while (elapsed.elapsed() < 70'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // A view model operation under way means an answer is awaited, so the loop blocks on
            // real events and resets the quiet count.
            if (m_viewModel->pendingOperations() > 0) {
                quiet = 0;
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
                continue;
            }
            // Only when nothing is awaited are scheduled delays skipped, in 100 ms virtual steps.
            // A pending 2 s delay takes about 20 passes.
            if (m_scheduler.pendingCount() > 0) {
                quiet = 0;
                m_scheduler.advance(100ms);
                continue;
            }
            // Returns after five consecutive passes with neither operations nor scheduled work, so
            // work posted by a just-finished step gets a chance to appear.
            if (++quiet >= 5)
                return;
        }
    }

    // The client is referenced, not owned, and must outlive the driver.
    Client& m_client;
    std::shared_ptr<platform::SettingLocationPrompt> m_prompt;
    std::shared_ptr<platform::LocationAuthorization> m_authorization;
    std::shared_ptr<platform::ScriptedPositionSource> m_positions;
    std::shared_ptr<platform::LocationService> m_locationService;
    std::unique_ptr<LocationManager> m_locationManager;
    std::shared_ptr<EventRecorder> m_events;
    // Owned by value. The view model gets its address, and only settle and waitReal move its time.
    platform::ManualScheduler m_scheduler;
    std::unique_ptr<HomeViewModel> m_viewModel;
};

int runHome(const Arguments& args) {
    Options options;
    int exitCode = 0;
    // Home's own options are permission, location-permission and analytics-log, besides the common
    // ones.
    auto client = prepare(args, {"permission", "location-permission", "analytics-log"}, options, exitCode);
    if (!client)
        return exitCode;
    // More than one positional argument is a usage error. None, or "-", means the script is read
    // from standard input.
    if (options.positional.size() > 1)
        return error("home takes at most one SCRIPT file (standard input without one, or -)");

    // Without --permission, authorization starts as notDetermined.
    platform::LocationAuthorizationStatus permission = platform::LocationAuthorizationStatus::notDetermined;
    if (const auto value = options.value("permission")) {
        const auto status = platform::parseLocationAuthorizationStatus(QString::fromStdString(*value));
        if (!status)
            return error("--permission takes notDetermined, restricted, denied, authorizedWhenInUse, "
                         "authorizedAlways or other");
        permission = *status;
    }
    // Without --location-permission, the scripted prompt uses its ask mode.
    auto promptMode = platform::SettingLocationPrompt::Mode::ask;
    if (const auto value = options.value("location-permission")) {
        const auto mode = platform::parseLocationPromptMode(QString::fromStdString(*value));
        if (!mode)
            return error("--location-permission takes granted, denied or ask");
        promptMode = *mode;
    }
    // The analytics stand-in writes its JSON lines only while collection is on: here, when a log is asked
    // for.
    const std::optional<std::string> analyticsLog = options.value("analytics-log");
    platform::AnalyticsClient analyticsClient(analyticsLog ? QString::fromStdString(*analyticsLog)
                                                           : QString());
    analyticsClient.setAnalyticsCollectionEnabled(analyticsLog.has_value());
    // The driver wraps this service in its EventRecorder, so events are both recorded and passed
    // on to it.
    std::shared_ptr<AnalyticsService> analytics = AnalyticsService::over(analyticsClient);

    std::ifstream file;
    const std::string path = options.positional.empty() ? "-" : options.positional[0];
    // A file is opened only for a real path. "-" reads std::cin.
    if (path != "-") {
        file.open(path);
        if (!file)
            return error("cannot read " + path);
    }
    std::istream& input = path == "-" ? std::cin : file;

    // The driver and its view model are built before any script line is read.
    HomeDriver driver(*client, permission, promptMode, analytics);
    // Lets work posted while the view model was built run before the first action.
    QCoreApplication::processEvents();
    std::string raw;
    int lineNumber = 0;
    // Blank lines and "#" comments are skipped but still counted, so error messages give the
    // script's own line numbers.
    while (std::getline(input, raw)) {
        ++lineNumber;
        const QString line = QString::fromStdString(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString problem;
        // The first bad line stops the script with kUsage. Reports for earlier lines have already
        // been printed.
        if (!driver.run(line, problem))
            return error("line " + std::to_string(lineNumber) + ": " + problem.toStdString());
        // std::endl flushes each compact JSON line, so a reader of the pipe sees every report as
        // soon as its action ends.
        std::cout << QJsonDocument(driver.report(line)).toJson(QJsonDocument::Compact).toStdString()
                  << std::endl;
    }
    return 0;
}

// The usage lists every action that HomeDriver::run accepts.
KIVO_TOOL_COMMAND(
    {"home",
     "kivo-tool home [SCRIPT|-] [--permission STATUS] [--location-permission granted|denied|ask]\n"
     "                [--analytics-log FILE] [options]\n"
     "    drive the app's home view model with one action per line and print its state after each:\n"
     "    permission STATUS, position LAT LON, position-fail, position-empty, home-shown, search TEXT,\n"
     "    clear-search, add N, delete N, select N, tab N, swipe N, refresh, apply, load-more, reload,\n"
     "    use-current-location, close, offline, online, wait MS, settle",
     runHome});

} // namespace
} // namespace kivo::tool
