#pragma once
// What kivo-tool's gateway commands share: option parsing, running the event loop until an answer, and the
// app's client built from the options (the same pipeline, settings and headers as the app).

#include "command.h"

#include "app/weather_client.h"
#include "gateway/kivo_apps_server.h"
#include "gateway/weather_api_manager.h"
#include "platform/connectivity.h"
#include "repo/key_value_storage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kivo::tool {

struct Options {
    std::map<std::string, std::string> values; // option name without "--" → value
    std::vector<std::string> positional;

    std::optional<std::string> value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
};

// Splits "--name value" / "--name=value" options (only the names given) from the positional arguments.
// "--" ends the options; a separate value may not start with "--", so an option whose value was left out
// never takes the next option as its value.
bool parseOptions(const Arguments& args, const std::vector<std::string>& names, Options& out,
                  std::string& problem);

// Degrees from -limit to limit, or nothing for any other text.
std::optional<double> parseCoordinate(const std::string& text, double limit);

// The options every client command takes.
std::vector<std::string> commonOptionNames();

// Runs the event loop until `start` reports through its callback.
template <class Start> void runLoop(Start start) {
    QEventLoop loop;
    bool finished = false;
    start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
}

template <class T>
QCoro::Task<void> storeInto(QCoro::Task<T> task, std::optional<T>& out, std::function<void()> done) {
    out.emplace(co_await std::move(task));
    done();
}

template <class T> T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    runLoop([&](auto done) {
        auto runner = storeInto(std::move(task), result, done);
        Q_UNUSED(runner);
    });
    return std::move(*result);
}

// The app's transport with a memory: every request goes through unchanged, and the last answer to each
// path is kept. The app's status map names 400, 401 and 404 only; any other status reaches the endpoints
// as a body that is not the document, which they report as corrupted data. A maintainer needs the status
// the gateway gave instead, and the gateway's error document says why.
class AnswerRecorder final : public KivoAppsServerServiceProtocol {
public:
    explicit AnswerRecorder(std::shared_ptr<KivoAppsServerServiceProtocol> inner)
        : m_inner(std::move(inner)) {}

    void get(const QString& url, const std::optional<QueryParameters>& parameters,
             ServiceCompletion completion, RequestPriority priority) override;
    void put(const QString& url, const std::optional<QByteArray>& body,
             const std::optional<QueryParameters>& parameters, ServiceCompletion completion) override;
    void post(const QString& url, const std::optional<QByteArray>& body,
              const std::optional<QueryParameters>& parameters, const QString& contentType,
              ServiceCompletion completion) override;
    void del(const QString& url, const std::optional<QByteArray>& body,
             const std::optional<QueryParameters>& parameters, ServiceCompletion completion) override;
    QCoro::Task<TransferResult> getAsync(QString url, std::optional<QueryParameters> parameters,
                                         CancellationToken token, RequestPriority priority) override;
    QCoro::Task<TransferResult> postAsync(QString url, std::optional<QByteArray> body,
                                          std::optional<QueryParameters> parameters, QString contentType,
                                          CancellationToken token) override;

    // "HTTP status 502 (provider_unreachable: Open-Meteo could not be reached)" when the last answer to
    // the path ending in `pathEnd` (any path when empty) came with an error status the app's status map
    // does not name; nothing otherwise.
    std::optional<std::string> statusFailure(const QString& pathEnd = {}) const;

private:
    struct Answers {
        std::mutex mutex;
        std::optional<ServiceResponse> last;
        std::map<QString, std::optional<ServiceResponse>> byPath;
    };
    static void record(Answers& answers, const QString& url, const std::optional<ServiceResponse>& response);
    ServiceCompletion recording(const QString& url, ServiceCompletion completion) const;

    std::shared_ptr<KivoAppsServerServiceProtocol> m_inner;
    std::shared_ptr<Answers> m_answers = std::make_shared<Answers>();
};

// The app's client, built from the command's options.
class Client {
public:
    static std::unique_ptr<Client> make(const Options& options, std::string& problem) {
        auto client = std::unique_ptr<Client>(new Client);
        if (!client->setUp(options, problem))
            return nullptr;
        return client;
    }

    WeatherAPIManager& weather() { return *m_weather; }
    std::shared_ptr<WeatherAPIManager> weatherService() const { return m_weather; }
    std::shared_ptr<KeyValueStorage> preferences() const { return m_preferences; }
    const QString& language() const { return m_language; }
    // The status error of the last answer to a path; see AnswerRecorder.
    std::optional<std::string> statusFailure(const QString& pathEnd = {}) const {
        return m_recorder->statusFailure(pathEnd);
    }
    // Online until a driver says otherwise; requests made offline fail as the app's would.
    platform::ManualConnectivity& connectivity() { return *m_connectivity; }
    void setOnline(bool online) { m_connectivity->setOnline(online); }

private:
    Client()
        : m_app(m_argc, m_argv) {}

    bool setUp(const Options& options, std::string& problem);

    int m_argc = 1;
    char m_name[10] = "kivo-tool";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app;
    QNetworkAccessManager m_session;
    std::shared_ptr<platform::ManualConnectivity> m_connectivity =
        std::make_shared<platform::ManualConnectivity>(true);
    std::shared_ptr<KivoAppsServerAPIManager> m_api;
    std::shared_ptr<AnswerRecorder> m_recorder;
    std::shared_ptr<KeyValueStorage> m_preferences;
    std::shared_ptr<WeatherAPIManager> m_weather;
    QString m_language;
};

// Parses the options common to every client command plus `extra`, and builds the client.
std::unique_ptr<Client> prepare(const Arguments& args, const std::vector<std::string>& extra,
                                Options& options, int& exitCode);

} // namespace kivo::tool
