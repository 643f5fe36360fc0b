// The app's client against the local gateway over each protocol. Over HTTP/2 every request to the gateway
// is a stream of one TLS connection, and the client holds none back: they all reach the gateway at once.
// Over HTTP/1.1 (the gateway started without h2) the client keeps at most six under way, each on a
// connection of its own, as Qt allows.

#include "gateway/kivo_apps_server.h"
#include "gateway_test_support.h"
#include "support/local_gateway.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr int kRequests = 12;

struct Bench {
    LocalGateway gateway;
    QNetworkAccessManager session;
    std::unique_ptr<KivoAppsServerAPIManager> client;
    int finished = 0;
    int answered = 0; // with status 200 and a body

    static gatewaysim::GatewayOptions options(bool http2, int latencyMs) {
        gatewaysim::GatewayOptions o;
        o.http2 = http2;
        o.faults.apply("latency", std::to_string(latencyMs), nullptr);
        return o;
    }

    Bench(bool http2, int latencyMs)
        : gateway(options(http2, latencyMs)) {
        if (!gateway.start())
            qFatal("local gateway: %s", gateway.error().c_str());
        auto headers = std::make_shared<KivoAppsServer>();
        headers->setHeaderProvider([] {
            return std::optional<HeaderMap>(
                HeaderMap{{QStringLiteral("Kivo-User-Id"), QStringLiteral("u")},
                          {QStringLiteral("X-Schema-Version"), QStringLiteral("2")}});
        });
        client = std::make_unique<KivoAppsServerAPIManager>(&session);
        client->setHeaders(std::move(headers));
        client->setNetworkReachability([] { return true; });
        client->addTrustedCaFile(QString::fromStdString(gateway.server().caFile().string()));
    }
    ~Bench() {
        client.reset();
        session.clearConnectionCache();
        gateway.stop();
    }

    // Starts `count` normal requests for the weather of Paris at once.
    void startRequests(int count) {
        const QString url = QStringLiteral("https://127.0.0.1:%1/aa_service=server7/aa_apikey=%2/v1/"
                                           "weather/location/info")
                                .arg(gateway.server().port())
                                .arg(QString::fromLatin1(gatewaysim::kDefaultApiKey.data(),
                                                         qsizetype(gatewaysim::kDefaultApiKey.size())));
        for (int i = 0; i < count; ++i)
            client->get(url, QueryParameters{{QStringLiteral("codeType"), QStringLiteral("provider")},
                                             {QStringLiteral("code"), QStringLiteral("2988507")}},
                        [this](std::optional<ServiceResponse> response, std::optional<KivoServiceError>) {
                            ++finished;
                            if (response && response->status == 200 && !response->body.isEmpty())
                                ++answered;
                        });
    }
    std::int64_t arrived() { return gateway.server().counters()["info"]; }
};

} // namespace

class GatewayConnectionReuseTest : public QObject {
    Q_OBJECT

private slots:

    void protocols_data() {
        QTest::addColumn<bool>("http2");
        QTest::newRow("HTTP/2") << true;
        QTest::newRow("HTTP/1.1 (gateway without h2)") << false;
    }

    // Twelve requests at once: one TLS handshake over HTTP/2, one per connection under way over HTTP/1.1.
    void connectionsPerBatch_data() { protocols_data(); }
    void connectionsPerBatch() {
        QFETCH(bool, http2);
        Bench bench(http2, 0);
        bench.startRequests(kRequests);
        QTRY_COMPARE_WITH_TIMEOUT(bench.finished, kRequests, 30000);
        QCOMPARE(bench.answered, kRequests);
        const auto counts = bench.gateway.server().connectionCounts();
        if (http2) {
            QCOMPARE(counts.handshakes, std::int64_t(1));
            QCOMPARE(counts.http2, std::int64_t(1));
        } else {
            QVERIFY(counts.handshakes >= 1 && counts.handshakes <= KivoAppsServerAPIManager::kConnectionsPerHost);
            QCOMPARE(counts.http2, std::int64_t(0));
        }

        // A later batch goes over the connection already open.
        bench.startRequests(kRequests);
        QTRY_COMPARE_WITH_TIMEOUT(bench.finished, 2 * kRequests, 30000);
        QCOMPARE(bench.answered, 2 * kRequests);
        if (http2)
            QCOMPARE(bench.gateway.server().connectionCounts().handshakes, std::int64_t(1));
    }

    // The gateway holds every answer for a long time: the requests that reach it meanwhile are the ones
    // the client let go. Stopping the gateway then ends them all.
    void requestsUnderWayAtOnce_data() {
        QTest::addColumn<bool>("http2");
        QTest::addColumn<int>("underWay");
        QTest::newRow("HTTP/2: all of them") << true << kRequests;
        QTest::newRow("HTTP/1.1: six") << false << KivoAppsServerAPIManager::kConnectionsPerHost;
    }
    void requestsUnderWayAtOnce() {
        QFETCH(bool, http2);
        QFETCH(int, underWay);
        Bench bench(http2, 60000);
        bench.client->setRequestTimeout(std::chrono::milliseconds(120000));
        bench.startRequests(kRequests);
        QTRY_COMPARE_WITH_TIMEOUT(bench.arrived(), std::int64_t(underWay), 30000);
        QCOMPARE(bench.finished, 0);
        if (http2)
            QCOMPARE(bench.gateway.server().connectionCounts().handshakes, std::int64_t(1));
        else
            QCOMPARE(bench.gateway.server().connectionCounts().handshakes, std::int64_t(underWay));
        bench.gateway.stop();
        QTRY_COMPARE_WITH_TIMEOUT(bench.finished, kRequests, 30000);
    }
};

QTEST_GUILESS_MAIN(GatewayConnectionReuseTest)
#include "gateway_connection_reuse_test.moc"
