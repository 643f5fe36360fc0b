// The weather endpoints against the local gateway's misbehaving answers: an answer that trickles in is
// given up at the request's deadline however steadily it progresses, an answer dropped half-way fails
// like a broken transfer, and an oversized answer is aborted as it arrives and fails the same way. The
// deadline is short here; the app's is 60 seconds. The same over HTTP/2 (the gateway's default, which
// the client negotiates) and over HTTP/1.1 (the gateway without h2): see support/gateway_protocol.h.

#include "gateway/gateway_settings.h"
#include "gateway/kivo_apps_server.h"
#include "gateway/weather_api_manager.h"
#include "platform/sqlite_defaults_store.h"
#include "repo/key_value_storage.h"
#include "support/await_task.h"
#include "support/gateway_protocol.h"
#include "support/local_gateway.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kVendor = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const QString kCode = QStringLiteral("2988507");

const GatewayProtocol kProtocol = gatewayProtocolUnderTest(GatewayProtocol::http2);

gatewaysim::GatewayOptions withFaults(const QStringList& switches) {
    gatewaysim::GatewayOptions options;
    options.http2 = kProtocol == GatewayProtocol::http2;
    for (const QString& entry : switches) {
        const auto equals = entry.indexOf(u'=');
        std::string error;
        if (!options.faults.apply(entry.left(equals).toStdString(), entry.mid(equals + 1).toStdString(),
                                  &error))
            qFatal("fault switch %s: %s", qPrintable(entry), error.c_str());
    }
    return options;
}

// The most memory the process has held so far, in kilobytes.
qint64 peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Bench {
    LocalGateway gateway;
    QNetworkAccessManager session;
    std::shared_ptr<KivoAppsServerAPIManager> client;
    std::unique_ptr<WeatherAPIManager> weather;

    explicit Bench(const QStringList& faults)
        : gateway(withFaults(faults)) {
        if (!gateway.start())
            qFatal("local gateway: %s", gateway.error().c_str());
        auto headers = std::make_shared<KivoAppsServer>();
        headers->setHeaderProvider(
            makeGatewayHeaderProvider({[] { return std::optional<QString>(QStringLiteral("kivo")); },
                                       QStringLiteral("faults-test"), [] { return kVendor; }, std::nullopt}));
        client = std::make_shared<KivoAppsServerAPIManager>(&session);
        client->setHeaders(std::move(headers));
        client->setNetworkReachability([] { return true; });
        client->addTrustedCaFile(QString::fromStdString(gateway.server().caFile().string()));
        weather = std::make_unique<WeatherAPIManager>(
            std::make_shared<WeatherServices>(client),
            std::make_shared<KeyValueStorage>(std::make_shared<platform::MemoryDefaultsStore>()),
            GatewayEndpoint{QStringLiteral("127.0.0.1:%1").arg(gateway.server().port()),
                            QString::fromLatin1(gatewaysim::kDefaultApiKey.data(),
                                                qsizetype(gatewaysim::kDefaultApiKey.size()))},
            [] { return kVendor; });
    }
    ~Bench() {
        weather.reset();
        client.reset();
        session.clearConnectionCache();
        gateway.stop();
    }

    // The info request (a completion underneath) and the daily one (awaited): what each failed with.
    std::pair<std::optional<KivoServiceError>, std::optional<KivoServiceError>> askBoth() {
        const auto info =
            awaitTask(weather->weatherInformation(kCode, WeatherDataType::specificLocation, std::nullopt));
        const auto daily = awaitTask(weather->dailyForecast(kCode, 15, std::nullopt));
        return {info.ok() ? std::nullopt : std::optional(info.error()),
                daily.ok() ? std::nullopt : serviceError(daily.error())};
    }

    // Whether the requests went over the protocol under test.
    bool overTheProtocol() {
        const auto counts = gateway.server().connectionCounts();
        return counts.handshakes > 0 && (counts.http2 > 0) == (kProtocol == GatewayProtocol::http2);
    }
};

} // namespace

class GatewayFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qInfo("over %s", gatewayProtocolName(kProtocol)); }

    void healthyAnswersArrive() {
        Bench bench({});
        bench.client->setRequestTimeout(std::chrono::milliseconds(5000));
        const auto [info, daily] = bench.askBoth();
        QCOMPARE(info, std::nullopt);
        QCOMPARE(daily, std::nullopt);
        QVERIFY(bench.overTheProtocol());
    }

    // Half the body, then the connection closes (HTTP/1.1) or the stream is reset (HTTP/2): a broken
    // transfer either way, never a short document.
    void droppedAnswersFail() {
        Bench bench({QStringLiteral("drop=all")});
        const auto [info, daily] = bench.askBoth();
        QCOMPARE(info, std::optional(KivoServiceError::corruptedDataError()));
        QCOMPARE(daily, std::optional(KivoServiceError::otherError()));
        QVERIFY(bench.overTheProtocol());
    }

    // 16 bytes every 40 ms never leaves the connection idle for the time-out, but the whole request is
    // still given up at its deadline: as a body-less answer for the info request, otherError for the
    // awaited one.
    void tricklingAnswerEndsAtTheDeadline() {
        Bench bench({QStringLiteral("drip=all:40")});
        bench.client->setRequestTimeout(std::chrono::milliseconds(400));
        QElapsedTimer elapsed;
        elapsed.start();
        const auto [info, daily] = bench.askBoth();
        QCOMPARE(info, std::optional(KivoServiceError::corruptedDataError()));
        QCOMPARE(daily, std::optional(KivoServiceError::otherError()));
        // Each document is several kilobytes: dripped whole it would take well over ten seconds.
        QVERIFY2(elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(bench.overTheProtocol());
    }

    // An answer far larger than any real one is refused whether its size is declared up front (dripped
    // answers declare their length) or only shows as it arrives (chunked), and memory does not fill.
    void oversizedAnswersFail_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("declared size")
            << QStringList{QStringLiteral("bulk=all:4000000"), QStringLiteral("drip=all:1000")};
        QTest::newRow("received size, no declared length") << QStringList{QStringLiteral("bulk=all:4000000")};
    }
    void oversizedAnswersFail() {
        QFETCH(QStringList, faults);
        Bench bench(faults);
        bench.client->setMaximumAnswerSize(256 * 1024);
        const auto [info, daily] = bench.askBoth();
        QCOMPARE(info, std::optional(KivoServiceError::corruptedDataError()));
        QCOMPARE(daily, std::optional(KivoServiceError::otherError()));
        QVERIFY(bench.overTheProtocol());
    }

    void hugeAnswerDoesNotFillMemory() {
        Bench bench({QStringLiteral("bulk=all:400000000")});
        const qint64 before = peakResidentKb();
        QVERIFY(before > 0);
        const auto [info, daily] = bench.askBoth();
        QCOMPARE(info, std::optional(KivoServiceError::corruptedDataError()));
        QCOMPARE(daily, std::optional(KivoServiceError::otherError()));
        // The cap is 8 MB; what the loader buffered around it stays far below the answer's 400 MB.
        // AddressSanitizer holds freed memory in quarantine, so the peak says nothing under it.
#ifndef __SANITIZE_ADDRESS__
        const qint64 grown = peakResidentKb() - before;
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KB").arg(grown)));
#endif
    }
};

QTEST_GUILESS_MAIN(GatewayFaultsTest)
#include "gateway_faults_test.moc"
