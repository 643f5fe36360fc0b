// kivo-tool's gateway client: search, locate and places, over the same pipeline, settings and headers
// as the app. Results go to stdout; everything logged goes to stderr.

#include "client.h"
#include "command.h"

#include "gateway/kivo_apps_server.h"
#include "gateway/weather_api_manager.h"
#include "model/json.h"
#include "repo/key_value_storage.h"
#include "repo/weather_repo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace kivo::tool {
namespace {
// A failure named as a maintainer needs it: an answer whose status the app's status map leaves to the
// decoder fails as undecodable data there (or, for the saved list, as the gateway's own failure), but
// what went wrong is the status the gateway gave.
std::string nameOf(const Client& client, const KivoServiceError& error, const QString& path = {}) {
    // Only these two kinds defer to the recorded status: an answer whose status the app's map
    // sends to the decoder surfaces as corrupted data (or, for the saved list, as otherError). In
    // that case the status text stands in for the kind's name. Every other kind is named as it is.
    if (error.kind() == KivoServiceError::Kind::corruptedDataError ||
        error.kind() == KivoServiceError::Kind::otherError)
        if (auto status = client.statusFailure(path))
            return *status;
    // No status failure was recorded, or the kind is a specific one, so the error's own name (e.g.
    // notFoundError) is printed.
    return error.name().toStdString();
}
// The same naming for the document endpoints' RequestError variant: only its JsonError alternative
// is swapped for a recorded status, and any other alternative goes through describe().
std::string nameOf(const Client& client, const RequestError& error, const QString& path = {}) {
    if (std::holds_alternative<JsonError>(error))
        if (auto status = client.statusFailure(path))
            return *status;
    return describe(error).toStdString();
}
// Prints the named failure on stderr and exits with kFailure (1). The path is left at its default,
// so the status lookup is the client's general one.
template <class Error> int failWith(const Client& client, const Error& error) {
    return tool::error(nameOf(client, error), kFailure);
}
// "…: HTTP status 500 (…)" when the answer's status says why nothing was done.
std::string withStatus(const Client& client, std::string text) {
    if (auto status = client.statusFailure())
        text += ": " + *status;
    return text;
}

// Every command that succeeds prints exactly one line of the record's JSON and exits 0.
template <class T> int print(const T& record) {
    std::cout << encodeJson(record) << '\n';
    return 0;
}

// A single positional KEYWORD. A keyword containing spaces must arrive as one shell argument.
int runSearch(const Arguments& args) {
    Options options;
    int exitCode = 0;
    // prepare parses the common options (none beyond them here) and builds the client. When it
    // returns nothing, it has already reported the problem and set exitCode.
    auto client = prepare(args, {}, options, exitCode);
    if (!client)
        return exitCode;
    if (options.positional.size() != 1)
        return error("search takes one KEYWORD");
    // The search task is awaited to completion here, so the result is ready before the command
    // returns.
    const auto result =
        awaitTask(client->weather().searchLocations(QString::fromStdString(options.positional[0])));
    // Success prints the LocationList, and failure goes through nameOf, so a 5xx that the decoder
    // rejected is shown as its HTTP status.
    return result ? print(result.value()) : failWith(*client, result.error());
}

int runLocate(const Arguments& args) {
    Options options;
    int exitCode = 0;
    auto client = prepare(args, {}, options, exitCode);
    if (!client)
        return exitCode;
    if (options.positional.size() != 2)
        return error("locate takes LAT and LON");
    // parseCoordinate takes a bound on the magnitude: 90 for latitude, 180 for longitude. It gives
    // nothing for text that is not a number or lies outside ±bound, so "91" or "abc" is rejected
    // with the usage message below.
    const auto lat = parseCoordinate(options.positional[0], 90);
    const auto lon = parseCoordinate(options.positional[1], 180);
    if (!lat || !lon)
        return error("LAT must be a number from -90 to 90 and LON one from -180 to 180");
    std::optional<Location> location;
    std::optional<KivoServiceError> failure;
    // The callback's done() ends runLoop, so location and failure, captured by reference, are
    // filled before they are read below.
    runLoop([&](auto done) {
        client->weather().locationForCoordinates(coordinateText(*lat), coordinateText(*lon), nullptr,
                                                 [&, done](auto place, auto error) {
                                                     location = std::move(place);
                                                     failure = std::move(error);
                                                     done();
                                                 });
    });
    // A place is printed whenever one arrived, even if an error came with it.
    if (location)
        return print(*location);
    // With neither a place nor an error, the call is treated as corrupted data. nameOf then still
    // prefers a recorded status over that name.
    return failWith(*client, failure.value_or(KivoServiceError::corruptedDataError()));
}

// The gateway refuses a place beyond its limit with 200 and {"saved":false,"reason":…}; the reason, when
// the answer says nothing was saved.
std::optional<std::string> refusalIn(const QByteArray& answer) {
    // Text that is not JSON, or not an object, yields an empty object. "saved" is then undefined,
    // so no refusal is reported.
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    const QJsonValue saved = object.value(QLatin1String("saved"));
    // Only an explicit "saved": false is a refusal. A missing flag, a non-boolean, or true all
    // count as saved.
    if (!saved.isBool() || saved.toBool())
        return std::nullopt;
    const QString reason = object.value(QLatin1String("reason")).toString();
    // {"saved":false} with no reason, or with an empty one, still fails, with the text "no reason
    // given".
    return reason.isEmpty() ? std::string("no reason given") : reason.toStdString();
}

// Prints what the gateway answered; exits non-zero when it saved nothing.
int addPlace(Client& client, const std::string& path) {
    std::string json;
    // readInput reads standard input for "-", so "places add -" takes the place from a pipe. An
    // unreadable file exits with kUsage.
    if (!readInput(path, json))
        return error("cannot read " + path);
    // The file must decode as a Location. On failure, the decoder's message is reported with exit
    // code kUsage, and nothing is sent.
    auto location = decodeJson<Location>(json);
    if (!location)
        return error("not a place: " + location.error().message());
    bool success = false;
    std::optional<QByteArray> answer;
    runLoop([&](auto done) {
        client.weather().saveLocation(*location, nullptr,
                                      [&, done](bool ok, const std::optional<QByteArray>& body) {
                                          success = ok;
                                          answer = body;
                                          done();
                                      });
    });
    // The gateway's answer is echoed to stdout even when the save failed, so a refusal body is
    // visible alongside the error on stderr.
    if (answer && !answer->trimmed().isEmpty())
        std::cout << answer->trimmed().toStdString() << '\n';
    if (!success)
        return error(withStatus(client, "the gateway did not save the place"), kFailure);
    // A 200 answer can still refuse, e.g. {"saved":false,"reason":"limit reached"} gives "the
    // gateway did not save the place: limit reached" and exit 1.
    if (const auto reason = refusalIn(answer.value_or(QByteArray())))
        return error("the gateway did not save the place: " + *reason, kFailure);
    return 0;
}

int runPlaces(const Arguments& args) {
    Options options;
    int exitCode = 0;
    // "page" is the one option accepted beyond the common ones.
    auto client = prepare(args, {"page"}, options, exitCode);
    if (!client)
        return exitCode;
    const auto& positional = options.positional;
    if (positional.empty())
        return error("places takes list, add or delete");
    const std::string& action = positional[0];

    if (action == "list") {
        if (positional.size() != 1)
            return error("places list takes no argument besides --page N");
        int page = 1;
        if (const auto it = options.values.find("page"); it != options.values.end()) {
            bool ok = false;
            // toInt must parse the whole value. "2" gives page 2, while "0", "-1" or "two" fail
            // the check below.
            page = QString::fromStdString(it->second).toInt(&ok);
            if (!ok || page < 1)
                return error("--page takes a page number from 1");
        }
        // Filled by the callback before runLoop returns, and dereferenced unconditionally
        // afterwards.
        std::optional<ServiceResult<LocationList>> result;
        runLoop([&](auto done) {
            client->weather().savedLocations(page, nullptr, [&, done](ServiceResult<LocationList> answer) {
                result.emplace(std::move(answer));
                done();
            });
        });
        // The first dereference tests whether the ServiceResult holds a value. Either the
        // LocationList page is printed or the failure is named.
        return *result ? print(result->value()) : failWith(*client, result->error());
    }

    if (action == "add" || action == "delete") {
        // The message names the missing argument per action, e.g. "places delete takes one ID".
        if (positional.size() != 2)
            return error("places " + action + " takes one " + (action == "add" ? "LOCATION.json" : "ID"));
        if (action == "add")
            return addPlace(*client, positional[1]);
        // The deletion's callback gives only a boolean, so the reason for a failure comes from the
        // client's recorded status.
        bool success = false;
        runLoop([&](auto done) {
            client->weather().deleteLocation(QString::fromStdString(positional[1]), nullptr,
                                             [&, done](bool ok) {
                                                 success = ok;
                                                 done();
                                             });
        });
        if (!success)
            return error(withStatus(*client, "the gateway did not delete the place"), kFailure);
        // Stdout gets "deleted" on success, since the gateway's answer to a deletion is not passed
        // back.
        std::cout << "deleted" << '\n';
        return 0;
    }
    // Any first word other than list, add or delete ends here with kUsage.
    return error("unknown places action '" + action + "' (list, add, delete)");
}

// The endpoints as the repository sees them, keeping why each request failed, so fetch can name it (the
// repository reports only that the snapshot request failed).
class FailureRecordingSource final : public WeatherDataSourcable {
public:
    // Holds a reference to the client, which must outlive the source, and forwards each call to
    // the real endpoints.
    FailureRecordingSource(const Client& client, std::shared_ptr<WeatherDataSourcable> endpoints)
        : m_client(client)
        , m_endpoints(std::move(endpoints)) {}

    // Each field is set only when its own endpoint fails, to the name nameOf gives it with that
    // endpoint's path. A field left empty means the request succeeded or was never made.
    std::optional<QString> infoFailure, dailyFailure, hourlyFailure;

    // Forwards unchanged and passes the result back as is, so the repository behaves exactly as it
    // would over the bare endpoints.
    QCoro::Task<ServiceResult<WeatherDataDTO>> weatherInformation(QString code, WeatherDataType type,
                                                                  std::optional<QString> language,
                                                                  RequestPriority priority) override {
        auto result =
            co_await m_endpoints->weatherInformation(std::move(code), type, std::move(language), priority);
        // "/info" lets the client look up the status of the snapshot request in particular.
        if (!result)
            infoFailure = QString::fromStdString(nameOf(m_client, result.error(), "/info"));
        co_return result;
    }
    QCoro::Task<DocumentResult<DailyItemForecast>> dailyForecast(QString code, int days,
                                                                 std::optional<QString> language,
                                                                 RequestPriority priority) override {
        auto result =
            co_await m_endpoints->dailyForecast(std::move(code), days, std::move(language), priority);
        if (!result)
            dailyFailure = QString::fromStdString(nameOf(m_client, result.error(), "/forecast/daily"));
        co_return result;
    }
    QCoro::Task<DocumentResult<HourlyItemForecast>> hourlyForecast(QString code, int hours,
                                                                   std::optional<QString> language,
                                                                   RequestPriority priority) override {
        auto result =
            co_await m_endpoints->hourlyForecast(std::move(code), hours, std::move(language), priority);
        if (!result)
            hourlyFailure = QString::fromStdString(nameOf(m_client, result.error(), "/forecast/hourly"));
        co_return result;
    }

private:
    const Client& m_client;
    std::shared_ptr<WeatherDataSourcable> m_endpoints;
};

// The repository's load of one code: an unexpired cached snapshot, else the snapshot, daily and hourly
// documents fetched and the assembled snapshot cached.
int runFetch(const Arguments& args) {
    Options options;
    int exitCode = 0;
    auto client = prepare(args, {"type"}, options, exitCode);
    if (!client)
        return exitCode;
    if (options.positional.size() != 1)
        return error("fetch takes one CODE");
    // Without --type, the code is a place code. "default" switches to a country's default
    // location, and any value other than these two is a usage error.
    WeatherDataType type = WeatherDataType::specificLocation;
    if (const auto it = options.values.find("type"); it != options.values.end()) {
        if (it->second == "default")
            type = WeatherDataType::defaultLocation;
        else if (it->second != "specific")
            return error("--type takes specific or default");
    }
    const QString code = QString::fromStdString(options.positional[0]);
    // The repository sees only the recording wrapper, so the failure fields can be read after the
    // load.
    const auto source = std::make_shared<FailureRecordingSource>(*client, client->weatherService());
    // Opens the app's weather cache, so an unexpired snapshot cached by an earlier run is returned
    // without any request.
    WeatherRepo repo(source, systemDateProvider(), WeatherRepo::openCache());
    const WeatherLoadResult result = awaitTask(repo.loadWeather(code, type, client->language(), false));
    // The repository refused to start a second load of the same code while one is pending.
    if (result.alreadyPending)
        return error("a fetch for " + options.positional[0] + " is already under way", kFailure);
    // Without a snapshot, the /info failure explains why. When that request recorded nothing, the
    // text falls back to "unknown error".
    if (!result.weatherData)
        return error("the weather request for " + options.positional[0] + " failed: " +
                         source->infoFailure.value_or(QStringLiteral("unknown error")).toStdString(),
                     kFailure);
    // The snapshot is kept without a forecast document that failed; say which and why.
    if (source->dailyFailure)
        error("the snapshot has no daily forecast: " + source->dailyFailure->toStdString(), kFailure);
    if (source->hourlyFailure)
        error("the snapshot has no hourly forecast: " + source->hourlyFailure->toStdString(), kFailure);
    // The snapshot is printed with exit 0 even when a forecast document was left out. Only the
    // stderr notes tell.
    return print(*result.weatherData);
}

// Each KIVO_TOOL_COMMAND defines a static bool whose initializer calls registerCommand. Commands
// are therefore registered during static initialization, before main dispatches on the first
// argument.
KIVO_TOOL_COMMAND(
    {"fetch",
     "kivo-tool fetch CODE [--type specific|default] [options]\n"
     "    the weather snapshot of a place code (or a country code with --type default), from the\n"
     "    cache while it has not expired, else from the gateway; print it as JSON",
     runFetch});
// The usage text's first line must start with "kivo-tool search", as Command::usage requires.
KIVO_TOOL_COMMAND({"search",
                   std::string_view("kivo-tool search KEYWORD [options]\n"
                                    "    search places by name; print the gateway's LocationList"),
                   runSearch});
KIVO_TOOL_COMMAND({"locate",
                   "kivo-tool locate LAT LON [options]\n"
                   "    the place at a position; print its Location",
                   runLocate});
// The places usage also carries the options and failure rules shared by search, locate, places and
// fetch.
KIVO_TOOL_COMMAND(
    {"places",
     "kivo-tool places list [--page N] | add LOCATION.json | delete ID [options]\n"
     "    the user's saved places: print a page (8 per page, newest first), save one, delete one\n"
     "    common options of search, locate, places and fetch:\n"
     "      --gateway HOST[:PORT] --api-key KEY --ca-file FILE --user-id ID --app-id ID\n"
     "      --language CODE --data-dir DIR --metric true|false\n"
     "    a failed request prints the error's name (e.g. notFoundError) and exits 1, or for a status\n"
     "    the client has no error for, the status and the gateway's reason (e.g. HTTP status 502\n"
     "    (provider_unreachable: Open-Meteo could not be reached)); an answer with a status outside 2xx\n"
     "    is never taken as a document, a save or a deletion; add prints the gateway's answer and\n"
     "    exits 1 when it saved nothing (e.g. the list is full); fetch names a forecast document it had\n"
     "    to leave out on stderr; \"--\" ends the options",
     runPlaces});

} // namespace
} // namespace kivo::tool
