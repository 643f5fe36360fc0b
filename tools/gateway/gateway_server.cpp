/*
 * Runs the local HTTPS gateway. One TLS server sends every method to handle. dispatch checks the
 * fixed path prefix, the API key and the v1 route, then the headers, then applies the fault
 * switches' latency, forced status and drawn failure before calling the route's handler, which
 * asks the weather provider or the saved-places store. handle may then malform the answer, and
 * deliver pads, drips or cuts it according to the same fault snapshot; the log line masks the key.
 * An optional plain-HTTP admin port reads and changes the faults, counters and clock. stop wakes
 * every pause, so waiting requests end with 503.
 */
#include "gateway_server.h"

#include "text_parsing.h"

#include "gateway_certificates.h"
#include "open_meteo_provider.h"
#include "saved_places_store.h"
#include "synthetic_weather.h"
#include "tls_connection_server.h"
#include "weather_provider.h"

#include "model/json.h"

#include <QDateTime>
#include <QString>

#include <httplib.h>
#include <openssl/crypto.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace kivo::gatewaysim {
namespace {

using Clock = std::chrono::steady_clock;

// Every request path must begin with this; the API key follows up to the next slash, then the v1
// route.
constexpr std::string_view kPathStart = "/aa_service=server7/aa_apikey=";
constexpr std::string_view kJson = "application/json; charset=utf-8";
// The most places a keyword search asks the provider for.
constexpr std::size_t kSearchLimit = 20;

// Defaults to a 200 JSON answer; only the HTML malformation changes the content type.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = std::string(kJson);
};

std::string jsonEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Every error body has the same shape: an "error" code and a human "message".
Answer error(int status, std::string_view code, std::string_view message) {
    return {status, "{\"error\":\"" + jsonEscape(code) + "\",\"message\":\"" + jsonEscape(message) + "\"}"};
}

Answer badRequest(std::string_view message) {
    return error(400, "bad_request", message);
}

// Absent and empty are different: a parameter given as "x=" yields an empty string, not nullopt.
std::optional<std::string> param(const httplib::Request& req, const char* name) {
    if (!req.has_param(name))
        return std::nullopt;
    return req.get_param_value(name);
}

// Lengths must match first; letters are then compared through std::tolower, so "asc" matches
// "ASC".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The key never reaches a log, whether it was right or not.
std::string maskedPath(std::string_view path) {
    constexpr std::string_view marker = "aa_apikey=";
    const auto at = path.find(marker);
    if (at == std::string_view::npos)
        return std::string(path);
    const auto keyStart = at + marker.size();
    const auto keyEnd = path.find('/', keyStart);
    return std::string(path.substr(0, keyStart)) + "***" +
           (keyEnd == std::string_view::npos ? std::string() : std::string(path.substr(keyEnd)));
}

// CRYPTO_memcmp takes the same time wherever the bytes differ; only a length mismatch returns
// early.
bool sameSecret(std::string_view given, std::string_view expected) {
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// UTC to the second, as the log lines carry it.
std::string timestampNow() {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

} // namespace

// ---- clock ---------------------------------------------------------------------------------------

std::int64_t GatewayClock::nowMs() const {
    // m_frozenMs holds kRunning while the clock follows the system time; any other value is the
    // instant it is frozen at.
    const std::int64_t frozen = m_frozenMs.load();
    if (frozen != kRunning)
        return frozen;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // A running clock is the system time plus the sum of advances made while it ran.
    return now.count() + m_shiftMs.load();
}

// Frozen, the frozen instant moves by ms through a compare-exchange loop, so concurrent advances
// all count. If the clock is running, or is thawed during the loop (the failed exchange then
// reloads kRunning), the shift grows instead.
void GatewayClock::advance(std::int64_t ms) {
    std::int64_t frozen = m_frozenMs.load();
    while (frozen != kRunning && !m_frozenMs.compare_exchange_weak(frozen, frozen + ms)) {
    }
    if (frozen == kRunning)
        m_shiftMs.fetch_add(ms);
}

std::optional<std::int64_t> parseInstant(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    // Anything shorter than a YYYY-MM-DD date is refused.
    if (s.size() < 10)
        return std::nullopt;
    // A date-time without a zone is read as UTC rather than the machine's local time.
    const QString tail = s.mid(10);
    // Only the part after the first ten characters is searched for a zone, so the hyphens of the
    // date do not count as an offset. A bare date gets nothing appended.
    if (s.size() > 10 && !tail.contains(QLatin1Char('Z')) && !tail.contains(QLatin1Char('+')) &&
        !tail.contains(QLatin1Char('-')))
        s += QLatin1Char('Z');
    const QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

// ---- server --------------------------------------------------------------------------------------

struct GatewayServer::Impl {
    // options.clockMs, seed and the fault list are read once in the constructor; the rest of
    // options is read by start().
    GatewayOptions options;
    std::shared_ptr<const CityCatalogue> places;
    std::unique_ptr<SavedPlacesStore> store;
    std::unique_ptr<WeatherProvider> provider;
    std::unique_ptr<TlsConnectionServer> server;
    std::unique_ptr<httplib::Server> admin;
    // Both ports stay -1 until start() binds them; adminPort stays -1 when no admin port was asked
    // for.
    std::thread serverThread, adminThread;
    int port = -1, adminPort = -1;
    GatewayClock clock;
    FaultSwitches faults;
    // mutable so that the const countersJson can lock it.
    mutable std::mutex countersMutex;
    std::map<std::string, std::int64_t> counters;
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    // Guarded by stopMutex and only ever set to true, by stop().
    bool stopping = false;
    std::mutex logMutex;

    // A clock instant given in the options starts the gateway with its clock frozen there.
    explicit Impl(GatewayOptions o)
        : options(std::move(o))
        , faults(options.faults, options.seed) {
        if (options.clockMs)
            clock.freeze(*options.clockMs);
    }

    // Waits, unless the server is stopping; false when it is.
    bool pause(int ms) { return pauseUntil(Clock::now() + std::chrono::milliseconds(ms)); }

    // Returns false as soon as stopping is set, even before `due`. The predicate also absorbs
    // spurious wakeups, and pause(0) is a plain check of whether the server is stopping.
    bool pauseUntil(Clock::time_point due) {
        std::unique_lock lock(stopMutex);
        return !stopSignal.wait_until(lock, due, [this] { return stopping; });
    }

    // Each call bumps both the route and "total", so total always equals the sum of the other
    // counters, unknown included.
    void count(const std::string& route) {
        std::lock_guard lock(countersMutex);
        ++counters[route];
        ++counters["total"];
    }

    // A log callback in the options takes every line, and stderr is then not used. Otherwise lines
    // go out under logMutex, so lines from concurrent requests are not interleaved.
    void log(const std::string& line) {
        if (options.log) {
            options.log(line);
            return;
        }
        std::lock_guard lock(logMutex);
        std::cerr << line << std::endl;
    }

    std::string language(const httplib::Request& req) const { return param(req, "language").value_or("en"); }

    // Every provider call gets the gateway clock's instant rather than the system time, so a
    // frozen or advanced clock changes what the documents say.
    ProviderRequest providerRequest(const httplib::Request& req) const {
        return ProviderRequest{clock.nowMs(), options.ttlSeconds, language(req)};
    }

    // A provider error keeps its own status, code and message; a value is encoded as JSON with
    // status 200.
    template <class T> static Answer answer(const ProviderResult<T>& result) {
        if (!result)
            return error(result.error().status, result.error().code, result.error().message);
        return {200, encodeJson(*result)};
    }

    // ---- the eight requests ----------------------------------------------------------------------

    Answer info(const httplib::Request& req) {
        const auto codeType = param(req, "codeType");
        const auto code = param(req, "code");
        if (!codeType || !code || code->empty())
            return badRequest("codeType and code are required");
        if (*codeType != "provider" && *codeType != "countryCode")
            return badRequest("codeType must be provider or countryCode");
        // The second argument is true for countryCode, so the same code text is looked up under
        // either scheme.
        const auto place = provider->place(*code, *codeType == "countryCode");
        if (!place)
            return error(404, "not_found", "no place has this code");
        return answer(provider->info(*place, providerRequest(req)));
    }

    Answer forecast(const httplib::Request& req, bool daily) {
        const auto code = param(req, "code");
        const char* countName = daily ? "days" : "hours";
        const auto count = param(req, countName);
        if (!code || code->empty() || !count)
            return badRequest(std::string("code and ") + countName + " are required");
        // codeType is optional for forecasts; when it is given, it must equal the one accepted
        // name, in any letter case.
        if (const auto codeType = param(req, "codeType");
            codeType && !equalsIgnoringCase(*codeType, "accuweather"))
            return badRequest("codeType must be ACCUWEATHER");
        int n = 0;
        // Days run from 1 to 45 and hours from 1 to 240, so days=46 or hours=0 is a 400 before the
        // provider is asked.
        const int most = daily ? 45 : 240;
        if (!parseWhole(*count, n) || n < 1 || n > most)
            return badRequest(std::string(countName) + " must be a whole number from 1 to " +
                              std::to_string(most));
        bool metric = true;
        // Only the exact lowercase words are accepted; with no parameter the answer is metric.
        if (const auto m = param(req, "metric")) {
            if (*m != "true" && *m != "false")
                return badRequest("metric must be true or false");
            metric = *m == "true";
        }
        const auto place = provider->place(*code, false);
        if (!place)
            return error(404, "not_found", "no place has this code");
        return daily ? answer(provider->daily(*place, n, metric, providerRequest(req)))
                     : answer(provider->hourly(*place, n, metric, providerRequest(req)));
    }

    Answer search(const httplib::Request& req) {
        const auto keyword = param(req, "keyword");
        if (!keyword)
            return badRequest("keyword is required");
        auto found = provider->search(*keyword, kSearchLimit, providerRequest(req));
        if (!found)
            return error(found.error().status, found.error().code, found.error().message);
        LocationList list;
        list.locationList = std::move(found).value();
        return {200, encodeJson(list)};
    }

    Answer coordinates(const httplib::Request& req) {
        const auto latLong = param(req, "latLong");
        if (!latLong)
            return badRequest("latLong is required");
        const auto colon = latLong->find(':');
        double lat = 0, lon = 0;
        // The text is split at the first colon, and each side must pass parseWhole. The latitude
        // must then lie within ±90 and the longitude within ±180, both finite: 52.5:13.4 passes
        // and 91:0 is refused.
        if (colon == std::string::npos || !parseWhole(std::string_view(*latLong).substr(0, colon), lat) ||
            !parseWhole(std::string_view(*latLong).substr(colon + 1), lon) || !std::isfinite(lat) ||
            !std::isfinite(lon) || lat < -90 || lat > 90 || lon < -180 || lon > 180)
            return badRequest("latLong must be LATITUDE:LONGITUDE in degrees");
        return answer(provider->nearest(lat, lon, providerRequest(req)));
    }

    // A stored place shows the weather of now, not of the day it was saved; when the provider cannot
    // tell, the place is listed as it was stored.
    Location refreshed(Location place, const httplib::Request& req) const {
        // A place with no code cannot be looked up and is listed unchanged, as is one whose code
        // the provider no longer knows.
        if (!place.code)
            return place;
        if (const auto known = provider->place(*place.code, false)) {
            const auto now = provider->location(*known, providerRequest(req));
            if (!now)
                return place;
            // Only the live fields are replaced. Country and area come from the provider only when
            // the stored place lacks them, so stored names win.
            place.weatherIcon = now->weatherIcon;
            place.weatherIconText = now->weatherIconText;
            place.temperature = now->temperature;
            place.localTime = now->localTime;
            if (!place.locationCountry)
                place.locationCountry = now->locationCountry;
            if (!place.administrativeArea)
                place.administrativeArea = now->administrativeArea;
        }
        return place;
    }

    Answer list(const httplib::Request& req, const std::string& user) {
        // Without parameters, the first page holds up to the saved-place limit.
        std::int64_t page = 1, pageSize = kSavedPlaceLimit;
        if (const auto p = param(req, "page"); p && (!parseWhole(*p, page) || page < 1))
            return badRequest("page must be a whole number from 1");
        if (const auto p = param(req, "pageSize");
            p && (!parseWhole(*p, pageSize) || pageSize < 1 || pageSize > 100))
            return badRequest("pageSize must be a whole number from 1 to 100");
        bool ascending = false;
        if (const auto d = param(req, "sortDirection")) {
            if (!equalsIgnoringCase(*d, "DESC") && !equalsIgnoringCase(*d, "ASC"))
                return badRequest("sortDirection must be ASC or DESC");
            ascending = equalsIgnoringCase(*d, "ASC");
        }
        if (const auto s = param(req, "sortBy"); s && *s != "createdAt")
            return badRequest("sortBy must be createdAt");
        // Pages beyond 2^40 are refused, which keeps page × pageSize (at most 100) far inside 64
        // bits.
        if (page > (std::int64_t{1} << 40))
            return badRequest("page is out of range");
        auto result = store->list(user, page, pageSize, ascending);
        LocationList out;
        // The list is made present before the loop, so an empty page still carries a list rather
        // than none.
        out.locationList.emplace();
        for (auto& place : result.places)
            out.locationList->push_back(refreshed(std::move(place), req));
        // The page count rounds up: 21 places at pageSize 20 give 2 pages, and 0 places give 0
        // pages.
        out.meta =
            PaginationInfo{result.totalItems, (result.totalItems + pageSize - 1) / pageSize, page, pageSize};
        return {200, encodeJson(out)};
    }

    Answer save(const httplib::Request& req, const std::string& user) {
        auto decoded = decodeJson<Location>(req.body);
        if (!decoded)
            return badRequest("the body is not a place: " + decoded.error().message());
        Location place = std::move(decoded).value();
        if (!place.code || place.code->empty())
            return badRequest("the place has no code");
        // Any id the client sent is discarded before storing; a place with no provider is stored
        // under the default one.
        place.id.reset();
        if (!place.provider)
            place.provider = "accuweather";
        const auto result = store->save(user, std::move(place), clock.nowMs(), options.savedPlaceLimit);
        // Saving the same place again answers like a first save. A full list is still a 200, with
        // saved:false and the limit, so the client can tell it apart from a failure.
        switch (result.outcome) {
        case SavedPlacesStore::Outcome::saved:
        case SavedPlacesStore::Outcome::alreadySaved:
            return {200, encodeJson(refreshed(result.place, req))};
        case SavedPlacesStore::Outcome::full:
            return {200, "{\"saved\":false,\"reason\":\"limit\",\"limit\":" +
                             std::to_string(options.savedPlaceLimit) +
                             ",\"message\":\"Saved locations are full\"}"};
        case SavedPlacesStore::Outcome::failed:
            break;
        }
        return error(500, "store_failed", "the place could not be stored");
    }

    Answer remove(const std::string& id, const std::string& user) {
        // A false result covers both an unknown id and an id that belongs to another user; both
        // are answered with 404.
        if (!store->remove(user, id))
            return error(404, "not_found", "no saved place has this id");
        return {200, "{\"deleted\":true,\"id\":\"" + jsonEscape(id) + "\"}"};
    }

    // ---- dispatch --------------------------------------------------------------------------------

    void handle(const httplib::Request& req, httplib::Response& res) {
        // The route starts as "unknown" and faultsHere stays at its defaults unless dispatch
        // recognises the route, so rejected paths are never malformed or slowed.
        const auto started = Clock::now();
        std::string route = "unknown";
        RouteFaults faultsHere;
        Answer answer = dispatch(req, route, faultsHere);

        // Malformation touches only successful answers. The HTML kind replaces the whole answer
        // with a 500 page, and the other kinds rewrite the JSON body.
        if (answer.status == 200 && faultsHere.malformation != Malformation::none) {
            if (faultsHere.malformation == Malformation::html)
                answer = {
                    500,
                    "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head>"
                    "<body><h1>Internal Server Error</h1><p>The gateway could not answer.</p></body></html>",
                    "text/html; charset=utf-8"};
            else
                answer.body = malformBody(answer.body, faultsHere.malformation);
        }
        res.status = answer.status;
        deliver(res, std::move(answer), faultsHere);

        // Measured when the handler returns, so it includes the latency pause. Content providers
        // send the body only afterwards, so drip, drop and bulk time are not in it.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        char latency[32];
        std::snprintf(latency, sizeof latency, "%.1fms", ms);
        log(timestampNow() + " " + req.method + " " + maskedPath(req.path) + " " +
            std::to_string(res.status) + " " + latency);
    }

    // Names the route and takes one snapshot of its fault switches (`f`), which the answer and its
    // delivery both follow even if the switches change meanwhile.
    Answer dispatch(const httplib::Request& req, std::string& route, RouteFaults& f) {
        const std::string_view path = req.path;
        const auto unknown = [this] {
            count("unknown");
            return error(404, "not_found", "unknown path");
        };
        // Wrong prefix, a missing key slash or a tail without v1/ all give the same 404 and count
        // as unknown.
        if (path.substr(0, kPathStart.size()) != kPathStart)
            return unknown();
        const std::string_view rest = path.substr(kPathStart.size());
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos)
            return unknown();
        // The key is checked before the route, so a wrong key gets 401 even on a path that would
        // be unknown.
        if (!sameSecret(rest.substr(0, slash), options.apiKey))
            return error(401, "unauthorised", "unknown API key");
        std::string_view tail = rest.substr(slash + 1);
        if (tail.substr(0, 3) != "v1/")
            return unknown();
        tail.remove_prefix(3);

        const std::string& m = req.method;
        std::string deleteId;
        constexpr std::string_view locationBase = "weather/location";
        // Routes match the whole tail exactly; query parameters are not part of req.path, so they
        // do not disturb the match.
        if (m == "GET" && tail == "weather/location/info")
            route = "info";
        else if (m == "GET" && tail == "weather/forecast/daily")
            route = "daily";
        else if (m == "GET" && tail == "weather/forecast/hourly")
            route = "hourly";
        else if (m == "GET" && tail == "weather/location/search")
            route = "search";
        else if (m == "GET" && tail == "weather/location/coordinates/search")
            route = "coordinates";
        else if (m == "GET" && tail == locationBase)
            route = "list";
        else if (m == "POST" && tail == locationBase)
            route = "save";
        else if (m == "DELETE" && tail.size() > locationBase.size() + 1 &&
                 tail.substr(0, locationBase.size() + 1) == "weather/location/" &&
                 tail.find('/', locationBase.size() + 1) == std::string_view::npos) {
            // DELETE needs a non-empty id after weather/location/ with no further slash, so
            // weather/location/a/b is unknown.
            route = "delete";
            deleteId = std::string(tail.substr(locationBase.size() + 1));
        } else {
            return unknown();
        }
        // The fault snapshot is taken before the header checks, so its latency and delivery faults
        // shape those 401 and 400 answers too.
        count(route);
        f = faults.settings().forRoute(route);

        // The checks run in order, and the first to fail answers: user id, app id (only when one
        // is configured), schema version, then the provider parameter.
        const std::string user = req.get_header_value("Kivo-User-Id");
        if (user.empty())
            return error(401, "unauthorised", "Kivo-User-Id is missing");
        if (!options.appId.empty() && !sameSecret(req.get_header_value("Kivo-App-Id"), options.appId))
            return error(401, "unauthorised", "unknown Kivo-App-Id");
        if (req.get_header_value("X-Schema-Version") != "2")
            return badRequest("X-Schema-Version must be 2");
        if (const auto provider = param(req, "provider"); provider && *provider != "accuweather")
            return badRequest("provider must be accuweather");

        // A read is answered `delay` after it arrived, however long the document took to make, so the
        // latency switch stands for the whole time a remote gateway takes. A change waits first and is
        // never made when the gateway stops meanwhile.
        const int delay = faults.drawLatencyMs();
        // A change waits first, so a stop during the wait leaves the store untouched.
        if (m != "GET") {
            if (delay > 0 && !pause(delay))
                return error(503, "stopping", "the gateway is stopping");
            return answerRoute(req, route, f, user, deleteId);
        }
        // For a read the deadline is fixed before the document is made, so a 300 ms delay with 100
        // ms of work waits only about 200 ms more, and slower work waits none.
        const auto due = Clock::now() + std::chrono::milliseconds(delay);
        Answer answer = answerRoute(req, route, f, user, deleteId);
        if (delay > 0 && !pauseUntil(due))
            return error(503, "stopping", "the gateway is stopping");
        return answer;
    }

    // The answer of a known route once its latency is accounted for: a forced status or failure, else
    // the route's own answer.
    Answer answerRoute(const httplib::Request& req, const std::string& route, const RouteFaults& f,
                       const std::string& user, const std::string& deleteId) {
        // A forced status wins over the drawn failure, and both come before any handler runs, so a
        // forced save or delete changes nothing.
        if (f.status)
            return error(*f.status, "forced", "status forced by a fault switch");
        if (faults.drawFailure(f.failureChance))
            return error(500, "forced", "failure drawn by a fault switch");

        if (route == "info")
            return info(req);
        if (route == "daily" || route == "hourly")
            return forecast(req, route == "daily");
        if (route == "search")
            return search(req);
        if (route == "coordinates")
            return coordinates(req);
        if (route == "list")
            return list(req, user);
        if (route == "save")
            return save(req, user);
        // Only "delete" remains here, since dispatch names no other route.
        return remove(deleteId, user);
    }

    void deliver(httplib::Response& res, Answer answer, const RouteFaults& f) {
        // Bulk pads the body with spaces (still the same JSON). Dropped or dripped, the padded body is
        // made whole and its length declared; otherwise it is made as it goes out, in chunks with no
        // declared length, so a huge answer costs the gateway nothing and the client learns its size
        // only by receiving it.
        const auto bulk = static_cast<std::size_t>(f.bulkBytes);
        // With a drop or a drip, the body is padded to `bulk` bytes of spaces here, and the drop
        // or drip code below sends it with its length declared.
        if (bulk > answer.body.size() && (f.dropMidBody || f.dripDelayMs > 0)) {
            answer.body.resize(bulk, ' ');
        } else if (bulk > answer.body.size()) {
            // The body moves into a shared_ptr, because the provider runs after this function
            // returns and may be called many times.
            auto body = std::make_shared<std::string>(std::move(answer.body));
            res.set_chunked_content_provider(
                answer.contentType.c_str(), [this, body, bulk](std::size_t offset, httplib::DataSink& sink) {
                    // pause(0) only checks for a stop, ending the stream at once when the gateway
                    // is stopping.
                    if (!pause(0))
                        return false;
                    // `offset` counts bytes already sent: the body first, then spaces. For a
                    // 100-byte body and a bulk of 200000, the first call writes 100 bytes and
                    // later calls write up to 64 KiB of spaces until offset reaches 200000.
                    if (offset >= bulk) {
                        sink.done();
                        return true;
                    }
                    static const std::string spaces(64 * 1024, ' ');
                    if (offset < body->size())
                        return sink.write(body->data() + offset, body->size() - offset);
                    return sink.write(spaces.data(), std::min(spaces.size(), bulk - offset));
                });
            return;
        }
        // With no drop and no drip, a body at least as long as bulk goes out as ordinary content.
        if (!f.dropMidBody && f.dripDelayMs == 0) {
            res.set_content(answer.body, answer.contentType.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(std::move(answer.body));
        const bool drop = f.dropMidBody;
        const int drip = f.dripDelayMs;
        res.set_content_provider(
            body->size(), answer.contentType.c_str(),
            [this, body, drop, drip](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // Dropping: the promised length is never reached, the connection just closes.
                if (drop && offset >= body->size() / 2)
                    return false;
                // Dropping declares the full length but sends only the first half, then returns
                // false to close the connection: a 1000-byte body stops after 500. Dripping sends
                // 16-byte pieces with `drip` ms between them, and the first piece goes without a
                // wait.
                const std::size_t end = drop ? body->size() / 2 : body->size();
                const std::size_t piece = drip > 0 ? std::min<std::size_t>(16, end - offset) : end - offset;
                if (drip > 0 && offset > 0 && !pause(drip))
                    return false;
                sink.write(body->data() + offset, piece);
                return true;
            });
    }

    // ---- admin port ------------------------------------------------------------------------------

    std::string countersJson() const {
        // Every name in kRouteNames appears even when never counted (as 0), followed by unknown
        // and total, so the JSON always has the same keys.
        std::lock_guard lock(countersMutex);
        std::string out = "{";
        bool first = true;
        const auto add = [&](const std::string& name, std::int64_t value) {
            out += (first ? "\"" : ",\"") + name + "\":" + std::to_string(value);
            first = false;
        };
        for (const auto route : kRouteNames) {
            const auto it = counters.find(std::string(route));
            add(std::string(route), it == counters.end() ? 0 : it->second);
        }
        for (const std::string extra : {"unknown", "total"}) {
            const auto it = counters.find(extra);
            add(extra, it == counters.end() ? 0 : it->second);
        }
        return out + "}";
    }

    std::string clockJson() const {
        // Reads the clock twice, so a running clock can differ by a millisecond between nowMs and
        // now.
        return "{\"nowMs\":" + std::to_string(clock.nowMs()) + ",\"now\":\"" + expiryText(clock.nowMs()) +
               "\",\"frozen\":" + (clock.frozen() ? "true" : "false") + "}";
    }

    void setUpAdmin() {
        admin = std::make_unique<httplib::Server>();
        admin->set_tcp_nodelay(true);
        admin->Get("/health", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"ok\":true}", std::string(kJson).c_str());
        });
        admin->Get("/faults", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(faults.settings().toJson(), std::string(kJson).c_str());
        });
        // Switches are applied to a copy. The first bad one answers 400 and leaves the live
        // settings as they were, and only a fully valid set replaces them.
        admin->Post("/faults", [this](const httplib::Request& req, httplib::Response& res) {
            // Switches apply together or not at all, in the order given.
            FaultSettings next = faults.settings();
            for (const auto& [name, value] : req.params) {
                std::string why;
                if (!next.apply(name, value, &why)) {
                    res.status = 400;
                    res.set_content(error(400, "bad_switch", why).body, std::string(kJson).c_str());
                    return;
                }
            }
            faults.replace(next);
            res.set_content(next.toJson(), std::string(kJson).c_str());
        });
        admin->Post("/faults/reset", [this](const httplib::Request&, httplib::Response& res) {
            // Reset means the default-constructed settings, not those the gateway was started
            // with.
            faults.replace(FaultSettings{});
            res.set_content(FaultSettings{}.toJson(), std::string(kJson).c_str());
        });
        admin->Get("/counters", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(countersJson(), std::string(kJson).c_str());
        });
        admin->Post("/counters/reset", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(countersMutex);
                counters.clear();
            }
            res.set_content(countersJson(), std::string(kJson).c_str());
        });
        // The HTTPS port's connections: handshakes since the start, how many chose HTTP/2, and whether
        // it is offered at all.
        admin->Get("/connections", [this](const httplib::Request&, httplib::Response& res) {
            const ConnectionCounts counts = server ? server->connectionCounts() : ConnectionCounts{};
            res.set_content("{\"handshakes\":" + std::to_string(counts.handshakes) +
                                ",\"http2\":" + std::to_string(counts.http2) + ",\"http2Offered\":" +
                                (options.http2 ? "true" : "false") + "}",
                            std::string(kJson).c_str());
        });
        admin->Get("/clock", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(clockJson(), std::string(kJson).c_str());
        });
        // at wins over advance, and advance wins over run. With none of them the clock is only
        // reported. advance is in seconds and may be negative.
        admin->Post("/clock", [this](const httplib::Request& req, httplib::Response& res) {
            std::int64_t seconds = 0;
            if (const auto at = param(req, "at")) {
                const auto instant = parseInstant(*at);
                if (!instant) {
                    res.status = 400;
                    res.set_content(badRequest("at must be an ISO 8601 date-time").body,
                                    std::string(kJson).c_str());
                    return;
                }
                // Freezing at an instant replaces any earlier freeze or shift, as far as nowMs
                // shows.
                clock.freeze(*instant);
            } else if (const auto advance = param(req, "advance")) {
                if (!parseWhole(*advance, seconds)) {
                    res.status = 400;
                    res.set_content(badRequest("advance must be whole seconds").body,
                                    std::string(kJson).c_str());
                    return;
                }
                clock.advance(seconds * 1000);
            } else if (req.has_param("run")) {
                clock.thaw();
            }
            res.set_content(clockJson(), std::string(kJson).c_str());
        });
    }
};

// Nothing is opened or bound here; start() does that.
GatewayServer::GatewayServer(GatewayOptions options)
    : d(std::make_unique<Impl>(std::move(options))) {}

// stop() joins only the threads that start() launched, so destroying a never-started server just
// sets the stopping flag.
GatewayServer::~GatewayServer() {
    stop();
}

// /proc/self/exe names the running program on Linux; when it cannot be read, the current directory
// stands for the program's folder.
std::filesystem::path GatewayServer::bundledPlacesFile() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return bundledPlacesFileFor(ec ? std::filesystem::current_path(ec) : program.parent_path());
}

// A catalogue beside the program is preferred; otherwise the path points into the share folder one
// level above it, whether or not a file exists there.
std::filesystem::path GatewayServer::bundledPlacesFileFor(const std::filesystem::path& programDir) {
    std::filesystem::path besideProgram = programDir / kPlacesFileName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(besideProgram, ec))
        return besideProgram;
    return (programDir / ".." / "share" / "weather-kivo" / kPlacesFileName).lexically_normal();
}

// The order matters: the data folder, the catalogue, the certificates, the store, the provider,
// then binding. Each step returns the first error, and nothing listens until every earlier step
// has worked.
bool GatewayServer::start(std::string* error) {
    auto& o = d->options;
    if (o.dataDir.empty())
        return fail(error, "a data folder is required");
    std::error_code ec;
    // The folder holds the private keys, so it is restricted to its owner after creation.
    std::filesystem::create_directories(o.dataDir, ec);
    if (ec)
        return fail(error, "cannot create " + o.dataDir.string() + ": " + ec.message());
    ::chmod(o.dataDir.c_str(), 0700);

    // A catalogue handed in through the options is shared as it is; only without one is a file
    // loaded.
    d->places = o.places;
    if (!d->places) {
        std::string why;
        d->places = CityCatalogue::load(o.placesFile.empty() ? bundledPlacesFile() : o.placesFile, &why);
        if (!d->places)
            return fail(error, why);
    }
    std::string why;
    // The listening host is passed along, so a server certificate that does not name it is
    // reissued before the TLS server loads the files.
    if (!ensureCertificates(o.dataDir, &why, o.host))
        return fail(error, why);
    d->store = SavedPlacesStore::open(o.dataDir / "gateway.sqlite", &why);
    if (!d->store)
        return fail(error, why);
    if (o.provider == ProviderKind::openMeteo) {
        OpenMeteoOptions provider;
        provider.baseUrl = o.providerBaseUrl;
        provider.caFile = o.providerCaFile;
        provider.timeout = o.providerTimeout;
        // The provider's cache uses the same SQLite file as the saved-places store.
        provider.cacheFile = o.dataDir / "gateway.sqlite";
        provider.log = [this](std::string_view line) { d->log(std::string(line)); };
        d->provider = makeOpenMeteoProvider(std::move(provider), d->places, &why);
        if (!d->provider)
            return fail(error, why);
    } else {
        d->provider = makeSyntheticProvider(d->places);
    }

    const auto paths = certificatePaths(o.dataDir);
    d->server = TlsConnectionServer::create(paths.serverCertificate.string(), paths.serverKey.string(),
                                            o.connections, &why, o.http2);
    if (!d->server)
        return fail(error, why);
    d->server->set_payload_max_length(64 * 1024);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); };
    // Every path and method goes to one handler, so routing, counting and logging all happen in
    // dispatch and handle, and unknown paths are answered there too.
    d->server->Get(".*", handler);
    d->server->Post(".*", handler);
    d->server->Put(".*", handler);
    d->server->Delete(".*", handler);
    d->server->Patch(".*", handler);
    // HTTP/2 requests reach the same handler as HTTP/1.1 ones.
    d->server->setHttp2Handler(handler);

    // Port 0 asks the system for a free port; a failed fixed bind leaves -1, which is refused
    // below.
    d->port = o.port == 0 ? d->server->bind_to_any_port(o.host)
                          : (d->server->bind_to_port(o.host, o.port) ? o.port : -1);
    if (d->port <= 0)
        return fail(error, "cannot listen on " + o.host + ":" + std::to_string(o.port));
    d->server->widenBacklog();
    if (o.adminPort >= 0) {
        d->setUpAdmin();
        d->adminPort = o.adminPort == 0 ? d->admin->bind_to_any_port(o.host)
                                        : (d->admin->bind_to_port(o.host, o.adminPort) ? o.adminPort : -1);
        // The server thread is not running yet, so resetting the bound server here releases its
        // port without a join.
        if (d->adminPort <= 0) {
            d->server.reset();
            return fail(error, "cannot listen on " + o.host + ":" + std::to_string(o.adminPort) + " (admin)");
        }
        d->adminThread = std::thread([this] { d->admin->listen_after_bind(); });
    }
    d->serverThread = std::thread([this] { d->server->listen_after_bind(); });
    // stop() only reaches a server that is already in its accept loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits at most ten seconds for both accept loops and returns true even if they are not yet
    // running by then.
    while ((!d->server->is_running() || (d->admin && !d->admin->is_running())) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void GatewayServer::stop() {
    {
        // stopping is set under the lock before the notify, so a request between its predicate
        // check and its wait cannot miss the wake-up.
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    d->stopSignal.notify_all();
    // Servers are stopped before the joins, because listen_after_bind returns only after stop().
    if (d->server)
        d->server->stop();
    if (d->admin)
        d->admin->stop();
    if (d->serverThread.joinable())
        d->serverThread.join();
    if (d->adminThread.joinable())
        d->adminThread.join();
}

int GatewayServer::port() const {
    return d->port;
}
int GatewayServer::adminPort() const {
    return d->adminPort;
}
std::filesystem::path GatewayServer::caFile() const {
    return certificatePaths(d->options.dataDir).caCertificate;
}
GatewayClock& GatewayServer::clock() {
    return d->clock;
}

std::map<std::string, int> GatewayServer::connectionsByAddress() const {
    return d->server ? d->server->connectionsByAddress() : std::map<std::string, int>{};
}

std::map<std::string, int> GatewayServer::waitingByAddress() const {
    return d->server ? d->server->waitingByAddress() : std::map<std::string, int>{};
}

ConnectionCounts GatewayServer::connectionCounts() const {
    return d->server ? d->server->connectionCounts() : ConnectionCounts{};
}

std::map<std::string, std::int64_t> GatewayServer::counters() const {
    // Returns a copy taken under the lock, so callers may read it while requests keep counting.
    std::lock_guard lock(d->countersMutex);
    return d->counters;
}

} // namespace kivo::gatewaysim
