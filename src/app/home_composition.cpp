/*
 * Builds the home view model's whole object graph and owns it for the model's life. create fills a
 * fresh composition step by step: services, gateway client, location stack, location manager,
 * language, then the view model. It returns the composition only when every step succeeded; on
 * failure the partly built composition is freed as its unique pointer goes out of scope.
 */
#include "home_composition.h"

#include "platform/location_authorization.h"
#include "platform/sqlite_defaults_store.h"
#include "present/language_manager.h"
#include "repo/current_location_repo.h"
#include "repo/weather_repo.h"

namespace kivo {

std::unique_ptr<HomeComposition> HomeComposition::create(const Settings& settings, Services services,
                                                         QString* problem) {
    const auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return nullptr;
    };
    // Checked only in debug builds; later steps use both pointers unconditionally.
    Q_ASSERT(services.scheduler && services.connectivity);
    std::unique_ptr<HomeComposition> c(new HomeComposition);
    c->m_analytics = services.analytics;
    c->m_scheduler = std::move(services.scheduler);
    c->m_connectivity = std::move(services.connectivity);

    QString why;
    // The client is given a pointer to the composition's own network manager, so it depends on the
    // composition staying alive.
    std::optional<WeatherClient> client = makeWeatherClient(
        settings.gateway, &c->m_urlSession, c->m_connectivity, std::move(services.gatewayHeaders), &why);
    if (!client)
        return fail(why);
    c->m_client = std::move(*client);

    // The location stack reads its permission state from the store file the authorization names; a
    // failed setup carries its own one-line error.
    platform::LocationSetup location = platform::setUpLocation(
        settings.location, platform::openDefaultsStoreFile(platform::LocationAuthorization::storeFileName()),
        c->m_scheduler);
    if (!location.stack)
        return fail(location.error);
    c->m_location = std::move(*location.stack);
    c->m_locationManager = std::make_unique<LocationManager>(c->m_client.preferences, c->m_location.service);

    // The page texts follow the user's language, kept in the standard store beside the other choices.
    present::LanguageManager& language = present::LanguageManager::shared();
    language.initialize(&c->m_client.preferences->store());

    const DateProvider clock = systemDateProvider();
    // The kept saved-places list lives in the weather cache's store, beside the snapshots.
    const std::shared_ptr<UserDefaultsProtocol> weatherCache = WeatherRepo::openCache();
    // The view model gets raw pointers to the location manager, connectivity monitor and
    // scheduler, all owned here; the language callback holds a copy of the client's language code
    // taken at this point.
    c->m_viewModel = std::make_unique<home::HomeViewModel>(home::HomeDependencies{
        c->m_client.makeWeatherService(),
        std::make_shared<WeatherRepo>(c->m_client.weather, clock, weatherCache),
        std::make_shared<CurrentLocationRepo>(c->m_client.weather, clock, CurrentLocationRepo::openCache()),
        c->m_client.preferences,
        c->m_locationManager.get(),
        c->m_analytics,
        c->m_connectivity.get(),
        c->m_scheduler.get(),
        clock,
        [code = c->m_client.language] { return std::optional<QString>(code); },
        &language,
        std::make_shared<SavedLocationsCache>(weatherCache),
    });
    return c;
}

// The view model holds raw pointers into this object, so it is released first, then the location
// manager, explicitly rather than by member order.
HomeComposition::~HomeComposition() {
    m_viewModel.reset();
    m_locationManager.reset();
}

} // namespace kivo
