#pragma once
// The place of the device's coordinates, asked of the gateway at most once per ten minutes for the same
// position (to the kilometre the gateway is told).

#include "gateway/weather_data_sources.h"
#include "repo/user_defaults.h"
#include "repo/weather_repo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

using CurrentLocationCompletion = std::function<void(std::optional<Location> location)>;

class CurrentLocationRepoProtocol {
public:
    virtual ~CurrentLocationRepoProtocol() = default;

    // Sends the coordinates search and records the time of the request at once; the completion gets the
    // place, or nothing for any failure, once, unless `context` has been destroyed by then (see
    // guardedBy). The answer is cached and pendingRequest cleared whether or not the caller is still
    // there, as long as the repository is.
    virtual void fetchCurrentLocation(const QString& latitude, const QString& longitude,
                                      const QObject* context, CurrentLocationCompletion completion) = 0;
    virtual std::optional<Location> cachedCurrentLocation() const = 0;
    // The cached place only when it was looked up for this position, compared as the gateway receives it
    // (two decimals, about a kilometre): the place of another position must not stand in for it.
    virtual std::optional<Location> cachedCurrentLocation(const QString& latitude,
                                                          const QString& longitude) const = 0;
    // True when the last request is more than 600 seconds older than `now()`.
    virtual bool isCacheStale(const DateProvider& now) const = 0;

    // True while a position is being resolved. Set by the caller, cleared by fetchCurrentLocation's
    // answer, which may arrive on another thread.
    virtual bool pendingRequest() const = 0;
    virtual void setPendingRequest(bool pending) = 0;
    // Sets pendingRequest when it was clear and says whether it did: the test and the set as one step,
    // so two positions reported at once cannot both start a request.
    virtual bool beginPendingRequest() = 0;
};

class CurrentLocationRepo final : public CurrentLocationRepoProtocol {
public:
    static constexpr qint64 kFreshSeconds = 600;
    static inline const QString kCacheKey = QStringLiteral("cacheKey");
    // The position the cached place was looked up for ("48.86:2.35").
    static inline const QString kCachedPositionKey = QStringLiteral("cachedPosition");

    // `cache` may be null: nothing is cached and every position is asked of the gateway.
    CurrentLocationRepo(std::shared_ptr<LocationDataSourcable> service, DateProvider dateProvider,
                        std::shared_ptr<UserDefaultsProtocol> cache);

    // The suite "WeatherKivo.CurrentLocation" of the data directory, or null when it cannot be opened.
    static std::shared_ptr<UserDefaultsProtocol> openCache();

    void fetchCurrentLocation(const QString& latitude, const QString& longitude, const QObject* context,
                              CurrentLocationCompletion completion) override;
    std::optional<Location> cachedCurrentLocation() const override;
    std::optional<Location> cachedCurrentLocation(const QString& latitude,
                                                  const QString& longitude) const override;
    bool isCacheStale(const DateProvider& now) const override;
    bool isCacheStale() const { return isCacheStale(m_dateProvider); }

    bool pendingRequest() const override;
    void setPendingRequest(bool pending) override;
    bool beginPendingRequest() override;

private:
    // What an answer arriving after the repository is gone must not touch.
    struct State {
        std::shared_ptr<UserDefaultsProtocol> cache;
        std::atomic<bool> pendingRequest{false};
    };

    std::shared_ptr<LocationDataSourcable> m_service;
    DateProvider m_dateProvider;
    std::shared_ptr<State> m_state;
};

} // namespace kivo
