#pragma once
// Cached, expiring and de-duplicated access to the weather snapshot of one place code.

#include "gateway/weather_data_sources.h"
#include "repo/user_defaults.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kivo {

// "Now". The application passes the system clock; tests pass a clock they move by hand.
using DateProvider = std::function<QDateTime()>;
DateProvider systemDateProvider();

struct WeatherFetchResult {
    std::optional<WeatherData> weatherData;
    bool failed = false; // the snapshot request failed; weatherData is then absent
};

struct CachedWeather {
    WeatherData weatherData;
    bool isExpired = true;
};

// What the home logic asks for with every fetch.
inline constexpr int kForecastDays = 15;
inline constexpr int kForecastHours = 120;

// The outcome of loadWeather: at most one of fromCache, alreadyPending and failed is set.
struct WeatherLoadResult {
    std::optional<WeatherData> weatherData; // cached or fetched; absent when already pending or failed
    bool fromCache = false;                 // answered from an unexpired cached entry (never when forced)
    bool alreadyPending = false;            // another load of the code held the claim: nothing was asked
    bool failed = false;                    // the snapshot request failed
};

class WeatherRepoProtocol {
public:
    virtual ~WeatherRepoProtocol() = default;

    // True when the code was not pending and now is; false when a fetch for it is already under way.
    virtual bool registerPendingRequest(const QString& code) = 0;
    // Removes the first registration of the code, if any.
    virtual void clearPendingRequest(const QString& code) = 0;
    virtual std::optional<WeatherData> cachedWeatherData(const QString& code) const = 0;
    virtual std::optional<CachedWeather> cachedWeatherWithExpiry(const QString& code) const = 0;
    virtual bool isExpired(const WeatherData& weatherData) const = 0;
    // When the cached snapshot of the code was fetched; nothing without one, or for a snapshot cached
    // before the time was kept.
    virtual std::optional<QDateTime> lastUpdated(const QString& code) const {
        Q_UNUSED(code);
        return std::nullopt;
    }
    // Snapshot, then daily, then hourly document; caches the assembled snapshot under the code and clears
    // the code's registration before it returns.
    virtual QCoro::Task<WeatherFetchResult> fetchWeatherData(QString code, WeatherDataType type,
                                                             std::optional<QString> language, int days,
                                                             int hours) = 0;

    // The snapshot of a code, from the cache or the gateway, in the one calling order every caller
    // follows: claim the code (already claimed: nothing asked, alreadyPending); an unexpired cached
    // snapshot answers unless `force`; otherwise fetch with kForecastDays and kForecastHours. The claim
    // is released on every path, also when the caller drops the task while the fetch runs (the fetch
    // then finishes and caches on its own). Does not need the repository to outlive the task. The
    // fetch's requests go with `priority` (high for the page on screen).
    virtual QCoro::Task<WeatherLoadResult>
    loadWeather(QString code, WeatherDataType type, std::optional<QString> language, bool force,
                RequestPriority priority = RequestPriority::normal) = 0;
};

// The instant of an expiry text in the form "2030-01-01T00:00:00.000+0000": milliseconds and a numeric
// zone offset are required. Nothing for any other text.
std::optional<QDateTime> parseExpiry(const QString& text);

class WeatherRepo final : public WeatherRepoProtocol {
public:
    // `cache` may be null: every read then misses and writes are skipped.
    WeatherRepo(std::shared_ptr<WeatherDataSourcable> service, DateProvider dateProvider,
                std::shared_ptr<UserDefaultsProtocol> cache);

    // The suite "WeatherKivo.WeatherData" of the data directory, or null when it cannot be opened.
    static std::shared_ptr<UserDefaultsProtocol> openCache();

    bool registerPendingRequest(const QString& code) override;
    void clearPendingRequest(const QString& code) override;
    std::optional<WeatherData> cachedWeatherData(const QString& code) const override;
    std::optional<CachedWeather> cachedWeatherWithExpiry(const QString& code) const override;
    bool isExpired(const WeatherData& weatherData) const override;
    std::optional<QDateTime> lastUpdated(const QString& code) const override;
    QCoro::Task<WeatherFetchResult> fetchWeatherData(QString code, WeatherDataType type,
                                                     std::optional<QString> language, int days,
                                                     int hours) override;
    QCoro::Task<WeatherLoadResult> loadWeather(QString code, WeatherDataType type,
                                               std::optional<QString> language, bool force,
                                               RequestPriority priority = RequestPriority::normal) override;

    // The codes with a fetch under way, in order of registration.
    std::vector<QString> pendingRequests() const;

private:
    struct Pending {
        std::mutex pendingRequestsLock;
        std::vector<QString> pendingRequests;
    };
    class Claim;

    static QCoro::Task<WeatherFetchResult> fetch(std::shared_ptr<WeatherDataSourcable> service,
                                                 std::shared_ptr<UserDefaultsProtocol> cache,
                                                 DateProvider clock, Claim claim, QString code,
                                                 WeatherDataType type, std::optional<QString> language,
                                                 int days, int hours, RequestPriority priority);

    std::shared_ptr<WeatherDataSourcable> m_service;
    DateProvider m_dateProvider;
    std::shared_ptr<UserDefaultsProtocol> m_cache;
    // Shared with running fetches, so a fetch that outlives the repository still has a list to clear.
    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
};

} // namespace kivo
