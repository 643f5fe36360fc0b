#pragma once
// The home view model's test bench: the local gateway in-process on loopback HTTPS, the real gateway
// client and weather endpoints, the real SQLite stores in a temporary data directory, the real location
// manager over a scripted position source, connectivity set by hand, and virtual time for every delay.

#include "analytics/analytics_service.h"
#include "gateway/gateway_settings.h"
#include "gateway/kivo_apps_server.h"
#include "gateway/weather_api_manager.h"
#include "home/home_view_model.h"
#include "location/location_manager.h"
#include "model/json.h"
#include "platform/connectivity.h"
#include "platform/data_directory.h"
#include "platform/location_authorization.h"
#include "platform/location_service.h"
#include "platform/location_sources.h"
#include "platform/scheduler.h"
#include "repo/current_location_repo.h"
#include "repo/key_value_storage.h"
#include "repo/user_defaults.h"
#include "repo/weather_repo.h"
#include "support/await_task.h"
#include "support/local_gateway.h"

#include <httplib.h>

#include <QElapsedTimer>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace kivo::test {

// The event names sent, in order.
class RecordingAnalytics final : public AnalyticsProtocol {
public:
    using AnalyticsProtocol::logEvent;
    QStringList events;
    void logEvent(AnalyticsEvent event,
                  const std::optional<QMap<AnalyticsParameter, AnalyticsProperty>>&) override {
        events << QStringLiteral("event-%1").arg(int(event));
    }
    void logEvent(const QString& name, const std::optional<QVariantMap>&) override { events << name; }
    void setUserProperties(const QVariantMap&) override {}
    QStringList take() { return std::exchange(events, {}); }
};

struct HomeBench {
    static constexpr auto kApiKey = "H4TQ7ZKM2XPB9WDC6RJF8NVG";

    QTemporaryDir dataDir;
    LocalGateway gateway;
    QNetworkAccessManager urlSession;
    std::shared_ptr<platform::ManualConnectivity> connectivity =
        std::make_shared<platform::ManualConnectivity>(true);
    std::shared_ptr<KivoAppsServerAPIManager> client;
    std::shared_ptr<WeatherAPIManager> api;
    std::shared_ptr<KeyValueStorage> storage;
    std::shared_ptr<WeatherRepo> weatherRepo;
    std::shared_ptr<CurrentLocationRepo> currentLocationRepo;
    std::shared_ptr<platform::ScriptedPositionSource> positions;
    std::shared_ptr<platform::LocationAuthorization> authorization;
    std::shared_ptr<platform::LocationService> locationService;
    std::unique_ptr<LocationManager> locationManager;
    RecordingAnalytics analytics;
    platform::ManualScheduler scheduler;
    // The gateway's frozen "now": snapshots it sends expire ten minutes after it.
    QDateTime now = QDateTime::fromMSecsSinceEpoch(LocalGateway::kDefaultClockMs, Qt::UTC);
    std::unique_ptr<home::HomeViewModel> viewModel;

    explicit HomeBench(gatewaysim::GatewayOptions options = {})
        : gateway(std::move(options)) {
        platform::setDataDirectory(dataDir.path());
        if (!gateway.start())
            qFatal("local gateway: %s", gateway.error().c_str());
        auto headers = std::make_shared<KivoAppsServer>();
        headers->setHeaderProvider(makeGatewayHeaderProvider(
            {[] { return std::optional<QString>(QStringLiteral("kivo")); }, QStringLiteral("home-test"),
             [] { return QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); }, std::nullopt}));
        client = std::make_shared<KivoAppsServerAPIManager>(&urlSession, connectivity);
        client->setHeaders(std::move(headers));
        client->addTrustedCaFile(QString::fromStdString(gateway.server().caFile().string()));
        storage = KeyValueStorage::standard();
        api = std::make_shared<WeatherAPIManager>(
            std::make_shared<WeatherServices>(client), storage,
            GatewayEndpoint{QStringLiteral("127.0.0.1:%1").arg(gateway.server().port()),
                            QString::fromLatin1(kApiKey)},
            [] { return QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); });
        weatherRepo = std::make_shared<WeatherRepo>(api, clock(), WeatherRepo::openCache());
        currentLocationRepo =
            std::make_shared<CurrentLocationRepo>(api, clock(), CurrentLocationRepo::openCache());
        positions = std::make_shared<platform::ScriptedPositionSource>();
        authorization = std::make_shared<platform::LocationAuthorization>(nullptr, nullptr);
    }

    ~HomeBench() {
        viewModel.reset();
        locationManager.reset();
        urlSession.clearConnectionCache();
    }

    DateProvider clock() {
        return [this] { return now; };
    }

    // Builds the view model as the app does, with the platform reporting `status` once at start.
    home::HomeViewModel& start(platform::LocationAuthorizationStatus status,
                               std::shared_ptr<WeatherRepoProtocol> repo = nullptr) {
        launch(status, std::move(repo));
        settle();
        return *viewModel;
    }

    // The same without waiting for anything, for a repository that holds answers back; a second call is
    // a relaunch over the same data folder.
    home::HomeViewModel& launch(platform::LocationAuthorizationStatus status,
                                std::shared_ptr<WeatherRepoProtocol> repo = nullptr) {
        viewModel.reset();
        locationManager.reset();
        authorization->setStatus(status);
        locationService = std::make_shared<platform::LocationService>(authorization, positions);
        locationManager = std::make_unique<LocationManager>(storage, locationService);
        viewModel = std::make_unique<home::HomeViewModel>(
            home::HomeDependencies{api, repo ? repo : weatherRepo, currentLocationRepo, storage,
                                   locationManager.get(), &analytics, connectivity.get(), &scheduler, clock(),
                                   [] { return std::optional<QString>(QStringLiteral("en")); }, nullptr,
                                   std::make_shared<SavedLocationsCache>(WeatherRepo::openCache())});
        return *viewModel;
    }

    // The usual opening of a screen test: start with `status`, the device at `position`, and wait for the
    // first load to settle. A load that never settles stops the test program, as a gateway that cannot
    // start does: nothing after it could be trusted.
    home::HomeViewModel& startAt(platform::GeoCoordinate position,
                                 platform::LocationAuthorizationStatus status =
                                     platform::LocationAuthorizationStatus::authorizedWhenInUse) {
        start(status);
        positions->deliver(position);
        if (!settle())
            qFatal("the home view model's first load did not settle");
        return *viewModel;
    }

    // Runs the event loop until the view model has nothing under way (requests, callbacks, queued work)
    // and the location service has nothing to deliver. Virtual time does not move.
    bool settle(int safetyLimitMs = 30000) {
        QElapsedTimer elapsed;
        elapsed.start();
        int quietRounds = 0;
        while (elapsed.elapsed() < safetyLimitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (viewModel && viewModel->pendingOperations() > 0) {
                quietRounds = 0;
                QTest::qWait(1);
                continue;
            }
            // A few empty rounds, so posted deliveries that start new work are seen.
            if (++quietRounds >= 5)
                return true;
        }
        return false;
    }

    // Lets what is ready run (answers that arrived, posted work) without waiting for the rest.
    void drain() {
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Moves virtual time on, running what falls due, then lets the work it started finish.
    void advance(std::chrono::milliseconds by) {
        scheduler.advance(by);
        settle();
    }

    std::int64_t requests(const std::string& counter) {
        const auto counters = gateway.server().counters();
        const auto it = counters.find(counter);
        return it == counters.end() ? 0 : it->second;
    }

    // Sets the gateway's fault switches through its admin port, as `kivo-gateway`'s admin API does
    // ("status=all:500", "reset"...).
    bool setFaults(const std::string& query) {
        httplib::Client admin("127.0.0.1", gateway.server().adminPort());
        const auto reply = query == "reset" ? admin.Post("/faults/reset") : admin.Post("/faults?" + query);
        return reply && reply->status == 200;
    }

    // Saves places straight at the gateway, as an earlier session of the app would have.
    void savePlaces(const QStringList& keywords) {
        for (const QString& keyword : keywords) {
            const std::optional<DocumentResult<LocationList>> found =
                awaitTask(api->searchLocations(keyword, {}));
            if (!found->ok())
                QFAIL(qPrintable(keyword + QStringLiteral(": ") + describe(found->error())));
            QVERIFY2(found->value().locationList && !found->value().locationList->empty(),
                     qPrintable(keyword));
            bool done = false, saved = false;
            QObject context;
            api->addLocation(found->value().locationList->front(), &context, [&](bool ok) {
                saved = ok;
                done = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
            QVERIFY2(saved, qPrintable(keyword));
        }
    }

    // Writes a snapshot into the weather cache as an earlier fetch would have.
    void putCached(const QString& code, const WeatherData& snapshot) {
        WeatherRepo::openCache()->set(DefaultsValue(QString::fromStdString(encodeJson(snapshot))), code);
    }

    // Pull-to-refresh, waited for.
    void refresh() {
        awaitTask([](home::HomeViewModel& vm) -> QCoro::Task<bool> {
            co_await vm.refresh();
            co_return true;
        }(*viewModel));
    }

    QStringList pageNames() const {
        QStringList names;
        for (const home::FavouriteLocation& page : viewModel->favouriteLocations())
            names << (page.location && page.location->locationName
                          ? QString::fromStdString(*page.location->locationName)
                          : QStringLiteral("?"));
        return names;
    }
};

} // namespace kivo::test
