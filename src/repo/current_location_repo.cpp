#include "current_location_repo.h"

#include "model/json.h"
#include "platform/sqlite_defaults_store.h"

namespace kivo {

namespace {

// A position as the coordinates search sends it, so two fixes the gateway cannot tell apart share a key.
QString positionKey(const QString& latitude, const QString& longitude) {
    return coarseCoordinateText(latitude) + u':' + coarseCoordinateText(longitude);
}

} // namespace

CurrentLocationRepo::CurrentLocationRepo(std::shared_ptr<LocationDataSourcable> service,
                                         DateProvider dateProvider,
                                         std::shared_ptr<UserDefaultsProtocol> cache)
    : m_service(std::move(service))
    , m_dateProvider(std::move(dateProvider))
    , m_state(std::make_shared<State>()) {
    m_state->cache = std::move(cache);
}

std::shared_ptr<UserDefaultsProtocol> CurrentLocationRepo::openCache() {
    return UserDefaults::suite(platform::kCurrentLocationSuite);
}

void CurrentLocationRepo::fetchCurrentLocation(const QString& latitude, const QString& longitude,
                                               const QObject* context, CurrentLocationCompletion completion) {
    const std::weak_ptr<State> weakState = m_state;
    const QDateTime sentAt = m_dateProvider();
    const QDateTime previousRequest =
        m_state->cache ? m_state->cache->mostRecentlyRequestedOn() : distantPast();
    const QString position = positionKey(latitude, longitude);
    // No context for the request itself: the answer must still reach the cache and clear pendingRequest
    // when the caller has gone. The repository's own state is guarded by the weak pointer, the caller by
    // its context.
    m_service->locationForCoordinates(
        latitude, longitude, nullptr,
        [weakState, sentAt, previousRequest, position,
         completion = guardedBy(context, std::move(completion))](std::optional<Location> location,
                                                                 std::optional<KivoServiceError> error) {
            if (error)
                location.reset();
            const std::shared_ptr<State> state = weakState.lock();
            if (state && state->cache) {
                if (location) {
                    state->cache->set(DefaultsValue(QString::fromStdString(encodeJson(*location))),
                                      kCacheKey);
                    state->cache->set(DefaultsValue(position), kCachedPositionKey);
                } else if (error) {
                    // A lookup that failed (offline, a gateway fault) says nothing about where the device
                    // is: the last place stays, and the request time goes back so the next position asks
                    // again rather than trusting that place for ten minutes.
                    if (state->cache->mostRecentlyRequestedOn() == sentAt)
                        state->cache->setMostRecentlyRequestedOn(previousRequest);
                } else {
                    state->cache->set(std::nullopt, kCacheKey);
                    state->cache->set(std::nullopt, kCachedPositionKey);
                }
            }
            if (completion)
                completion(location);
            if (state)
                state->pendingRequest = false;
        });
    // The answer never arrives inside the call, so this time is recorded before it is stored.
    if (m_state->cache)
        m_state->cache->setMostRecentlyRequestedOn(sentAt);
}

std::optional<Location> CurrentLocationRepo::cachedCurrentLocation() const {
    return storedRecord<Location>(m_state->cache.get(), kCacheKey);
}

std::optional<Location> CurrentLocationRepo::cachedCurrentLocation(const QString& latitude,
                                                                   const QString& longitude) const {
    if (!m_state->cache)
        return std::nullopt;
    const std::optional<DefaultsValue> cachedFor = m_state->cache->object(kCachedPositionKey);
    const QString* text = platform::valueAs<QString>(cachedFor);
    // A place cached before positions were recorded with it belongs to no known position.
    if (!text || *text != positionKey(latitude, longitude))
        return std::nullopt;
    return cachedCurrentLocation();
}

bool CurrentLocationRepo::isCacheStale(const DateProvider& now) const {
    const QDateTime lastRequest = m_state->cache ? m_state->cache->mostRecentlyRequestedOn() : distantPast();
    return lastRequest.addSecs(kFreshSeconds) < now();
}

bool CurrentLocationRepo::pendingRequest() const {
    return m_state->pendingRequest;
}

void CurrentLocationRepo::setPendingRequest(bool pending) {
    m_state->pendingRequest = pending;
}

bool CurrentLocationRepo::beginPendingRequest() {
    bool expected = false;
    return m_state->pendingRequest.compare_exchange_strong(expected, true);
}

} // namespace kivo
