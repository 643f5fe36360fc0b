#pragma once
// The repositories' test bench: the real gateway client and weather endpoints talking HTTPS to a scripted
// server on loopback, the real SQLite stores in a temporary data directory, and a clock moved by hand.

#include "gateway/kivo_apps_server.h"
#include "gateway/weather_api_manager.h"
#include "model/json.h"
#include "platform/data_directory.h"
#include "platform/sqlite_defaults_store.h"
#include "repo/key_value_storage.h"
#include "repo/user_defaults.h"
#include "support/await_task.h"
#include "support/fixtures.h"
#include "support/test_https_server.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace kivo::test {

inline constexpr auto kApiKey = "H4TQ7ZKM2XPB9WDC6RJF8NVG";

// The server-side path of a request under the gateway prefix, e.g. "weather/location/info".
inline QString gatewayPath(const QString& suffix) {
    return QStringLiteral("/aa_service=server7/aa_apikey=") + QString::fromLatin1(kApiKey) +
           QStringLiteral("/v1/") + suffix;
}

inline QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

struct GatewayBench {
    QTemporaryDir dataDir;
    platform::ScopedDataDirectory dataDirectory{dataDir.path()};
    TestHttpsServer server;
    QNetworkAccessManager urlSession;
    std::shared_ptr<KivoAppsServerAPIManager> client;
    std::shared_ptr<WeatherAPIManager> api;
    QDateTime now = QDateTime(QDate(2029, 12, 31), QTime(0, 0), Qt::UTC);

    GatewayBench() {
        client = std::make_shared<KivoAppsServerAPIManager>(&urlSession);
        client->addTrustedCaFile(server.caFile());
        client->setNetworkReachability([] { return true; });
        api = std::make_shared<WeatherAPIManager>(
            std::make_shared<WeatherServices>(client), KeyValueStorage::standard(),
            GatewayEndpoint{server.host(), QString::fromLatin1(kApiKey)},
            [] { return QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); });
    }
    ~GatewayBench() {
        // Otherwise the server's shutdown waits for the client's keep-alive connections. The members then
        // go in reverse order: the client side before the server it talks to.
        urlSession.clearConnectionCache();
    }

    std::function<QDateTime()> clock() {
        return [this] { return now; };
    }
    // The requests the server saw, as "weather/location/info" and so on, in order of arrival.
    QStringList requestedPaths() const {
        QStringList paths;
        for (const RecordedRequest& request : server.requests())
            paths << request.path.mid(gatewayPath(QString()).size());
        return paths;
    }
};

inline WeatherData snapshotFixture() {
    return loadFixture<WeatherData>("snapshot.json");
}

} // namespace kivo::test
