#include "weather_repo.h"

#include "platform/sqlite_defaults_store.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <utility>

namespace kivo {

namespace {

void clearFirst(std::mutex& lock, std::vector<QString>& codes, const QString& code) {
    std::lock_guard guard(lock);
    const auto it = std::find(codes.begin(), codes.end(), code);
    if (it != codes.end())
        codes.erase(it);
}

// The UTF-8 text of bytes, or nothing when they are not valid UTF-8.
std::optional<QString> utf8Text(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// When a code's snapshot was fetched, kept beside it under a key no place code has.
QString updateTimeKey(const QString& code) {
    return QStringLiteral("updated:") + code;
}

} // namespace

DateProvider systemDateProvider() {
    return [] { return QDateTime::currentDateTimeUtc(); };
}

std::optional<QDateTime> parseExpiry(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{3})([+-])(\d{2})(\d{2})$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    const int offsetHours = number(9), offsetMinutes = number(10);
    // QTime would take a leap second or hour 24 as invalid too, but say so rather than rely on it.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const QDateTime local(date, QTime(hour, minute, second, number(7)), Qt::UTC);
    const qint64 offsetSeconds =
        (offsetHours * 3600 + offsetMinutes * 60) * (match.capturedView(8) == u"-" ? -1 : 1);
    // The wall-clock time is offsetSeconds ahead of UTC.
    return local.addSecs(-offsetSeconds);
}

// One registration of a code in the pending list, released exactly once: when the owner says so or, at the
// latest, when the claim is destroyed. Moving it into a coroutine's frame ties the release to the frame.
class WeatherRepo::Claim {
public:
    Claim(std::shared_ptr<Pending> pending, QString code)
        : m_pending(std::move(pending))
        , m_code(std::move(code)) {}
    Claim(Claim&& other) noexcept
        : m_pending(std::move(other.m_pending))
        , m_code(std::move(other.m_code)) {}
    Claim& operator=(Claim&&) = delete;
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { release(); }

    void release() {
        if (const auto pending = std::exchange(m_pending, nullptr))
            clearFirst(pending->pendingRequestsLock, pending->pendingRequests, m_code);
    }

private:
    std::shared_ptr<Pending> m_pending;
    QString m_code;
};

WeatherRepo::WeatherRepo(std::shared_ptr<WeatherDataSourcable> service, DateProvider dateProvider,
                         std::shared_ptr<UserDefaultsProtocol> cache)
    : m_service(std::move(service))
    , m_dateProvider(std::move(dateProvider))
    , m_cache(std::move(cache)) {}

std::shared_ptr<UserDefaultsProtocol> WeatherRepo::openCache() {
    return UserDefaults::suite(platform::kWeatherDataSuite);
}

bool WeatherRepo::registerPendingRequest(const QString& code) {
    std::lock_guard guard(m_pending->pendingRequestsLock);
    auto& codes = m_pending->pendingRequests;
    if (std::find(codes.begin(), codes.end(), code) != codes.end())
        return false;
    codes.push_back(code);
    return true;
}

void WeatherRepo::clearPendingRequest(const QString& code) {
    clearFirst(m_pending->pendingRequestsLock, m_pending->pendingRequests, code);
}

std::vector<QString> WeatherRepo::pendingRequests() const {
    std::lock_guard guard(m_pending->pendingRequestsLock);
    return m_pending->pendingRequests;
}

std::optional<WeatherData> WeatherRepo::cachedWeatherData(const QString& code) const {
    // An entry that no longer decodes stays until the next fetch overwrites it.
    return storedRecord<WeatherData>(m_cache.get(), code);
}

std::optional<CachedWeather> WeatherRepo::cachedWeatherWithExpiry(const QString& code) const {
    std::optional<WeatherData> weatherData = cachedWeatherData(code);
    if (!weatherData)
        return std::nullopt;
    const bool expired = isExpired(*weatherData);
    return CachedWeather{std::move(*weatherData), expired};
}

bool WeatherRepo::isExpired(const WeatherData& weatherData) const {
    if (!weatherData.expires)
        return true;
    const std::optional<QDateTime> expires = parseExpiry(QString::fromStdString(*weatherData.expires));
    return !expires || *expires < m_dateProvider();
}

std::optional<QDateTime> WeatherRepo::lastUpdated(const QString& code) const {
    if (!m_cache)
        return std::nullopt;
    const std::optional<DefaultsValue> stored = m_cache->object(updateTimeKey(code));
    const double* seconds = platform::valueAs<double>(stored);
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::int64_t(*seconds * 1000.0), Qt::UTC);
}

QCoro::Task<WeatherFetchResult> WeatherRepo::fetchWeatherData(QString code, WeatherDataType type,
                                                              std::optional<QString> language, int days,
                                                              int hours) {
    // The caller registered the code; the fetch takes that registration over and clears it on every way
    // out, a throwing data source included, or the code could never be fetched again in this process.
    return fetch(m_service, m_cache, m_dateProvider, Claim(m_pending, code), code, type, std::move(language),
                 days, hours, RequestPriority::normal);
}

QCoro::Task<WeatherLoadResult> WeatherRepo::loadWeather(QString code, WeatherDataType type,
                                                        std::optional<QString> language, bool force,
                                                        RequestPriority priority) {
    if (!registerPendingRequest(code))
        co_return WeatherLoadResult{std::nullopt, false, true, false};
    Claim claim(m_pending, code);
    if (std::optional<WeatherData> cached = cachedWeatherData(code);
        cached && !force && !isExpired(*cached)) {
        claim.release();
        co_return WeatherLoadResult{std::move(cached), true, false, false};
    }
    // Nothing of `this` is used from here on: the fetch holds copies of what it needs.
    WeatherFetchResult fetched =
        co_await fetch(m_service, m_cache, m_dateProvider, std::move(claim), code, type, std::move(language),
                       kForecastDays, kForecastHours, priority);
    co_return WeatherLoadResult{std::move(fetched.weatherData), false, false, fetched.failed};
}

// Static, with everything it uses in its own frame, so a fetch outlives the repository that started it.
QCoro::Task<WeatherFetchResult> WeatherRepo::fetch(std::shared_ptr<WeatherDataSourcable> service,
                                                   std::shared_ptr<UserDefaultsProtocol> cache,
                                                   DateProvider clock, Claim claim, QString code,
                                                   WeatherDataType type, std::optional<QString> language,
                                                   int days, int hours, RequestPriority priority) {
    ServiceResult<WeatherDataDTO> info = co_await service->weatherInformation(code, type, language, priority);
    if (!info)
        co_return WeatherFetchResult{std::nullopt, true};

    DocumentResult<DailyItemForecast> daily = co_await service->dailyForecast(code, days, language, priority);
    DocumentResult<HourlyItemForecast> hourly =
        co_await service->hourlyForecast(code, hours, language, priority);

    WeatherData snapshot = assembleWeatherData(
        std::move(info).value(), code.toStdString(),
        daily ? std::optional<DailyItemForecast>(std::move(daily).value()) : std::nullopt,
        hourly ? std::optional<HourlyItemForecast>(std::move(hourly).value()) : std::nullopt);

    if (cache) {
        const std::optional<QString> text = utf8Text(encodeJson(snapshot));
        cache->set(text ? std::optional<DefaultsValue>(*text) : std::nullopt, code);
        const QDateTime now = clock ? clock() : QDateTime::currentDateTimeUtc();
        cache->set(DefaultsValue(double(now.toMSecsSinceEpoch()) / 1000.0), updateTimeKey(code));
    }
    claim.release();
    co_return WeatherFetchResult{std::move(snapshot), false};
}

} // namespace kivo
