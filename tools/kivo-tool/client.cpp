/*
 * Turns command-line arguments into the app's own weather client and records what the gateway
 * answered. prepare parses the options with parseOptions and then builds a Client, whose setUp
 * replays the given gateway settings as a "--name value" argument list through
 * readGatewaySettings, builds the client through makeWeatherClient and wraps its API in an
 * AnswerRecorder. The WeatherServices behind the WeatherAPIManager sit on that recorder, so every
 * answer is stored by URL path before the caller's completion runs, and statusFailure later reads
 * those records under their mutex to report an error status the app's status map does not name.
 */
#include "client.h"

#include "gateway/gateway_settings.h"
#include "platform/data_directory.h"
#include "platform/vendor_id.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>
#include <iostream>

namespace kivo::tool {

// Splits "--name value" / "--name=value" options (only the names given) from the positional arguments.
// "--" ends the options; a separate value may not start with "--", so an option whose value was left out
// never takes the next option as its value.
bool parseOptions(const Arguments& args, const std::vector<std::string>& names, Options& out,
                  std::string& problem) {
    auto known = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // Everything after "--" is positional, even text starting with "--".
            out.positional.insert(out.positional.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        // Not prefixed with "--", so a single-dash word such as "-5" is positional.
        if (arg.rfind("--", 0) != 0) {
            out.positional.push_back(arg);
            continue;
        }
        const auto equals = arg.find('=');
        // For "--data-dir=/tmp" the '=' is at 10, so the name is the 8 characters from offset 2:
        // "data-dir".
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (!known(name)) {
            problem = "unknown option " + arg;
            return false;
        }
        if (equals != std::string::npos) {
            // A later repeat of the same option overwrites the earlier value.
            out.values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
            out.values[name] = args[++i];
        } else {
            problem = "option " + arg + " needs a value";
            return false;
        }
    }
    return true;
}

std::vector<std::string> commonOptionNames() {
    // data-dir and metric are read by setUp itself; the rest are the gateway's setting names, read
    // by readGatewaySettings.
    std::vector<std::string> names{"data-dir", "metric"};
    for (const QString& name : gatewaySettingNames())
        names.push_back(name.toStdString());
    return names;
}

std::optional<double> parseCoordinate(const std::string& text, double limit) {
    bool ok = false;
    const double value = QString::fromStdString(text).toDouble(&ok);
    // Rejects text QString cannot read, infinities and NaN, and anything beyond the limit: with
    // limit 90, "-90" passes and "90.5" gives nothing.
    if (!ok || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

bool Client::setUp(const Options& options, std::string& problem) {
    const auto value = [&](const std::string& name) { return options.value(name); };
    if (auto dir = value("data-dir"))
        platform::setDataDirectory(QString::fromStdString(*dir));

    // The first entry takes the program-name slot that an argument list starts with.
    QStringList settingArguments{QStringLiteral("kivo-tool")};
    for (const QString& name : gatewaySettingNames())
        if (auto v = value(name.toStdString()))
            settingArguments << QStringLiteral("--") + name << QString::fromStdString(*v);
    const GatewaySettings settings = readGatewaySettings(settingArguments);

    QString why;
    // The headers of this tool's requests, filled in below once the settings have been checked.
    const auto headers = std::make_shared<KivoAppsServer>();
    std::optional<WeatherClient> built =
        makeWeatherClient(settings, &m_session, m_connectivity, headers, &why);
    if (!built) {
        problem = why.toStdString();
        return false;
    }
    m_api = built->api;
    // The recorder wraps the API, and the WeatherServices below are built on the recorder, so
    // weather requests pass through it.
    m_recorder = std::make_shared<AnswerRecorder>(m_api);
    m_preferences = built->preferences;
    if (auto metric = value("metric")) {
        // Only the exact words true or false are accepted.
        if (*metric != "true" && *metric != "false") {
            problem = "--metric takes true or false";
            return false;
        }
        m_preferences->setUnitSystem(*metric == "true" ? DeviceUnitSystem::metric
                                                       : DeviceUnitSystem::imperial);
    }

    // Without a user id no header provider is set; setUp warns but still succeeds, so the command
    // runs and its requests fail authentication.
    if (settings.userId) {
        headers->setHeaderProvider(
            makeGatewayHeaderProvider({[appId = settings.appId] { return appId; }, *settings.userId,
                                       platform::vendorID, std::nullopt}));
    } else {
        std::cerr << "KivoAppsServer not configured: missing Kivo-User-Id — weather/location requests will "
                     "fail authentication\n";
    }
    m_language = built->language;
    m_weather = std::make_shared<WeatherAPIManager>(std::make_shared<WeatherServices>(m_recorder),
                                                    m_preferences, built->endpoint, platform::vendorID);
    return true;
}

void AnswerRecorder::record(Answers& answers, const QString& url,
                            const std::optional<ServiceResponse>& response) {
    // The mutex guards both fields, since callbacks and coroutines record while statusFailure
    // reads.
    std::lock_guard lock(answers.mutex);
    answers.last = response;
    // Keyed by path alone, so requests to one path with different queries share an entry and the
    // latest wins.
    answers.byPath[QUrl(url).path()] = response;
}

ServiceCompletion AnswerRecorder::recording(const QString& url, ServiceCompletion completion) const {
    // Captures the shared Answers rather than this, so a completion arriving after the recorder is
    // gone still has somewhere to record.
    return [answers = m_answers, url, completion = std::move(completion)](
               std::optional<ServiceResponse> response, std::optional<KivoServiceError> error) {
        // Recorded before the completion runs, so code the completion triggers already sees this
        // answer in statusFailure.
        record(*answers, url, response);
        completion(std::move(response), std::move(error));
    };
}

void AnswerRecorder::get(const QString& url, const std::optional<QueryParameters>& parameters,
                         ServiceCompletion completion, RequestPriority priority) {
    m_inner->get(url, parameters, recording(url, std::move(completion)), priority);
}
void AnswerRecorder::put(const QString& url, const std::optional<QByteArray>& body,
                         const std::optional<QueryParameters>& parameters, ServiceCompletion completion) {
    m_inner->put(url, body, parameters, recording(url, std::move(completion)));
}
void AnswerRecorder::post(const QString& url, const std::optional<QByteArray>& body,
                          const std::optional<QueryParameters>& parameters, const QString& contentType,
                          ServiceCompletion completion) {
    m_inner->post(url, body, parameters, contentType, recording(url, std::move(completion)));
}
void AnswerRecorder::del(const QString& url, const std::optional<QByteArray>& body,
                         const std::optional<QueryParameters>& parameters, ServiceCompletion completion) {
    m_inner->del(url, body, parameters, recording(url, std::move(completion)));
}

QCoro::Task<TransferResult> AnswerRecorder::getAsync(QString url, std::optional<QueryParameters> parameters,
                                                     CancellationToken token, RequestPriority priority) {
    // Copied before the suspension so the records outlive the recorder while the request is in
    // flight.
    const auto answers = m_answers;
    auto result = co_await m_inner->getAsync(url, std::move(parameters), std::move(token), priority);
    // A failed transfer is stored as nothing, replacing any earlier answer for the path.
    record(*answers, url, result ? std::optional(result.value()) : std::nullopt);
    co_return result;
}
QCoro::Task<TransferResult> AnswerRecorder::postAsync(QString url, std::optional<QByteArray> body,
                                                      std::optional<QueryParameters> parameters,
                                                      QString contentType, CancellationToken token) {
    const auto answers = m_answers;
    auto result = co_await m_inner->postAsync(url, std::move(body), std::move(parameters),
                                              std::move(contentType), std::move(token));
    record(*answers, url, result ? std::optional(result.value()) : std::nullopt);
    co_return result;
}

std::optional<std::string> AnswerRecorder::statusFailure(const QString& pathEnd) const {
    std::optional<ServiceResponse> answer;
    {
        std::lock_guard lock(m_answers->mutex);
        if (pathEnd.isEmpty()) {
            answer = m_answers->last;
        } else {
            // Each matching path overwrites the last, so when several end in pathEnd the one
            // latest in the map's QString order is used.
            for (const auto& [path, response] : m_answers->byPath)
                if (path.endsWith(pathEnd))
                    answer = response;
        }
    }
    if (!answer || answer->isSuccess())
        return std::nullopt;
    const int status = *answer->status;
    // The status map's own errors already name these.
    if (status == KivoServiceStatusCode::badRequest || status == KivoServiceStatusCode::unauthorised ||
        status == KivoServiceStatusCode::notFound)
        return std::nullopt;
    std::string text = "HTTP status " + std::to_string(status);
    // A body that is not a JSON object gives an empty object, leaving just "HTTP status N"; with
    // only an error code c the text reads "HTTP status 502 (c)".
    const QJsonObject document = QJsonDocument::fromJson(answer->body).object();
    const QString code = document.value(QLatin1String("error")).toString();
    const QString message = document.value(QLatin1String("message")).toString();
    if (!code.isEmpty() || !message.isEmpty()) {
        QString why = code;
        if (!code.isEmpty() && !message.isEmpty())
            why += QStringLiteral(": ");
        why += message;
        text += " (" + why.toStdString() + ")";
    }
    return text;
}

// Parses the options common to every client command plus `extra`, and builds the client.
std::unique_ptr<Client> prepare(const Arguments& args, const std::vector<std::string>& extra,
                                Options& options, int& exitCode) {
    auto names = commonOptionNames();
    // The command's own option names are added to the common ones before parsing.
    names.insert(names.end(), extra.begin(), extra.end());
    std::string problem;
    if (!parseOptions(args, names, options, problem)) {
        exitCode = error(problem);
        return nullptr;
    }
    auto client = Client::make(options, problem);
    // Each failure is reported through error, whose result becomes the exit code, and null is
    // returned.
    if (!client)
        exitCode = error(problem);
    return client;
}

} // namespace kivo::tool
