// The local gateway's HTTPS port under clients that hold connections without finishing a request: idle
// TCP connections, requests that trickle in, more connections from one address than it may hold, a
// client's own idle kept-alive connections. A normal request must still be answered at once. Everything runs
// on loopback, in bounded loops.

#include "gateway_server.h"

#include "support/local_gateway.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kivo;
using namespace kivo::gatewaysim;

namespace {

const std::string kInfo = "/aa_service=server7/aa_apikey=" + std::string(kDefaultApiKey) +
                          "/v1/weather/location/info?codeType=provider&code=2988507";

// A TCP connection from `source` (any loopback address) that never sends a byte.
int idleConnection(const char* source, int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        if (sock >= 0)
            ::close(sock);
        return -1;
    }
    return sock;
}

// Whether the server has closed `sock` (an end of stream or a reset is waiting to be read).
bool closedByServer(int sock) {
    pollfd entry{sock, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    char byte = 0;
    return ::recv(sock, &byte, 1, MSG_DONTWAIT) <= 0;
}

struct Sockets {
    std::vector<int> all;
    ~Sockets() {
        for (const int sock : all)
            ::close(sock);
    }
};

} // namespace

class GatewayConnectionsTest : public QObject {
    Q_OBJECT

    // The time of one request on a fresh connection (handshake included), the fastest of three: a busy
    // machine may delay any one of them, but a starved gateway delays them all by seconds.
    static qint64 fastestRequestMs(test::LocalGateway& gateway) {
        qint64 fastest = -1;
        for (int attempt = 0; attempt < 3; ++attempt) {
            httplib::SSLClient client("127.0.0.1", gateway.server().port());
            client.set_ca_cert_path(gateway.server().caFile().string().c_str());
            client.enable_server_certificate_verification(true);
            client.set_connection_timeout(30);
            client.set_read_timeout(30);
            QElapsedTimer timer;
            timer.start();
            const auto reply = client.Get(kInfo.c_str(), {{"Kivo-User-Id", "u"}, {"X-Schema-Version", "2"}});
            const qint64 ms = timer.elapsed();
            if (!reply || reply->status != 200)
                return -1;
            fastest = fastest < 0 ? ms : std::min(fastest, ms);
        }
        return fastest;
    }

private slots:
    void normalRequestIsAnsweredWhileIdleConnectionsAreOpen_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("idle connections from another address") << "127.0.0.2";
        QTest::newRow("idle connections from a third address") << "127.0.0.3";
    }
    void normalRequestIsAnsweredWhileIdleConnectionsAreOpen() {
        QFETCH(QString, source);
        test::LocalGateway gateway;
        QVERIFY2(gateway.start(), gateway.error().c_str());
        const ConnectionLimits limits;

        Sockets idle;
        for (int i = 0; i < 100; ++i) {
            const int sock = idleConnection(source.toLatin1().constData(), gateway.server().port());
            QVERIFY(sock >= 0);
            idle.all.push_back(sock);
        }
        // The gateway holds as many as one address may, lets a few more wait for their turn and closes
        // the others: at once, or when their wait runs out.
        const std::string address = source.toStdString();
        QTRY_COMPARE_WITH_TIMEOUT(gateway.server().connectionsByAddress()[address], limits.perAddress, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(idle.all.begin(), idle.all.end(), closedByServer) >=
                                     100 - limits.perAddress,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(gateway.server().waitingByAddress().empty(), 20000);

        const qint64 ms = fastestRequestMs(gateway);
        QVERIFY2(ms >= 0, "the normal request failed");
        QVERIFY2(ms < 100, qPrintable(QStringLiteral("the normal request took %1 ms").arg(ms)));
        QCOMPARE(gateway.server().connectionsByAddress()[address], limits.perAddress);
    }

    // A client whose earlier requests left as many kept-alive connections open as its address may hold
    // is still served on a new one: an idle connection makes way for it, however long idle ones may
    // otherwise stay open.
    void idleKeptAliveConnectionsMakeWayForANewOne() {
        GatewayOptions options;
        options.connections.keepAlive = std::chrono::milliseconds(60000);
        test::LocalGateway gateway(options);
        QVERIFY2(gateway.start(), gateway.error().c_str());
        const int perAddress = options.connections.perAddress;
        const httplib::Headers headers{{"Kivo-User-Id", "u"}, {"X-Schema-Version", "2"}};
        const auto client = [&] {
            auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", gateway.server().port());
            c->set_ca_cert_path(gateway.server().caFile().string().c_str());
            c->enable_server_certificate_verification(true);
            c->set_keep_alive(true);
            c->set_connection_timeout(30);
            c->set_read_timeout(30);
            return c;
        };

        std::vector<std::unique_ptr<httplib::SSLClient>> kept;
        for (int i = 0; i < perAddress; ++i) {
            kept.push_back(client());
            const auto reply = kept.back()->Get(kInfo.c_str(), headers);
            QVERIFY(reply);
            QCOMPARE(reply->status, 200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(gateway.server().connectionsByAddress()["127.0.0.1"], perAddress, 20000);

        for (int i = 0; i < 3; ++i) {
            const auto fresh = client();
            const auto reply = fresh->Get(kInfo.c_str(), headers);
            QVERIFY2(reply, httplib::to_string(reply.error()).c_str());
            QCOMPARE(reply->status, 200);
        }
        QVERIFY(gateway.server().connectionsByAddress()["127.0.0.1"] <= perAddress);
        // A client whose kept connection made way reconnects on its next request. The gateway may still be
        // closing that connection when the request goes out on it; like any HTTP/1.1 client, this one
        // then sends its idempotent GET once more, on a new connection.
        auto again = kept.front()->Get(kInfo.c_str(), headers);
        if (!again)
            again = kept.front()->Get(kInfo.c_str(), headers);
        QVERIFY2(again, httplib::to_string(again.error()).c_str());
        QCOMPARE(again->status, 200);
    }

    // Connections beyond an address's share wait, a bounded number of them and for a bounded time,
    // while the address's held connections are busy (here: in a handshake that never ends).
    void connectionsWaitForTheirTurnWithinBounds_data() {
        QTest::addColumn<int>("queueWaitMs");
        QTest::addColumn<int>("closed"); // of the ones beyond the held ones, in the end
        const ConnectionLimits limits;
        QTest::newRow("waiting") << 60000 << 5;
        QTest::newRow("the wait runs out") << 300 << limits.queuedPerAddress + 5;
    }
    void connectionsWaitForTheirTurnWithinBounds() {
        QFETCH(int, queueWaitMs);
        QFETCH(int, closed);
        GatewayOptions options;
        options.connections.handshake = std::chrono::milliseconds(60000);
        options.connections.queueWait = std::chrono::milliseconds(queueWaitMs);
        test::LocalGateway gateway(options);
        QVERIFY2(gateway.start(), gateway.error().c_str());
        const ConnectionLimits& limits = options.connections;
        const std::string address = "127.0.0.4";

        Sockets busy;
        for (int i = 0; i < limits.perAddress; ++i) {
            busy.all.push_back(idleConnection(address.c_str(), gateway.server().port()));
            QVERIFY(busy.all.back() >= 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(gateway.server().connectionsByAddress()[address], limits.perAddress, 20000);
        Sockets beyond;
        for (int i = 0; i < limits.queuedPerAddress + 5; ++i) {
            beyond.all.push_back(idleConnection(address.c_str(), gateway.server().port()));
            QVERIFY(beyond.all.back() >= 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(std::count_if(beyond.all.begin(), beyond.all.end(), closedByServer),
                                  std::ptrdiff_t(closed), 20000);
        if (closed < limits.queuedPerAddress)
            QCOMPARE(gateway.server().waitingByAddress()[address], limits.queuedPerAddress);
        else
            QTRY_VERIFY_WITH_TIMEOUT(gateway.server().waitingByAddress().empty(), 20000);
        QCOMPARE(gateway.server().connectionsByAddress()[address], limits.perAddress);
        QCOMPARE(std::count_if(busy.all.begin(), busy.all.end(), closedByServer), std::ptrdiff_t(0));
    }

    // A client that never finishes its request is cut off at the read deadline, however steadily it
    // trickles header lines; an idle kept-alive connection at the keep-alive deadline.
    void slowClientsAreCutOff_data() {
        QTest::addColumn<bool>("dribble");
        QTest::addColumn<bool>("http2");
        QTest::newRow("one header line every 50 ms") << true << false;
        QTest::newRow("idle after the handshake") << false << false;
        QTest::newRow("idle after an HTTP/2 handshake") << false << true;
    }
    void slowClientsAreCutOff() {
        QFETCH(bool, dribble);
        QFETCH(bool, http2);
        GatewayOptions options;
        options.connections.requestRead = std::chrono::milliseconds(400);
        options.connections.keepAlive = std::chrono::milliseconds(400);
        test::LocalGateway gateway(options);
        QVERIFY2(gateway.start(), gateway.error().c_str());

        QSslSocket client;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(
            QSslCertificate::fromPath(QString::fromStdString(gateway.server().caFile().string())));
        if (http2)
            tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2});
        client.setSslConfiguration(tls);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(gateway.server().port()));
        QVERIFY2(client.waitForEncrypted(20000), qPrintable(client.errorString()));
        QCOMPARE(client.sslConfiguration().nextNegotiatedProtocol(),
                 http2 ? QSslConfiguration::ALPNProtocolHTTP2 : QByteArray());

        int linesSent = 0;
        QTimer trickle;
        if (dribble) {
            client.write("GET " + QByteArray::fromStdString(kInfo) + " HTTP/1.1\r\n");
            QObject::connect(&trickle, &QTimer::timeout, &client, [&] {
                client.write(QByteArray("X-Line-") + QByteArray::number(++linesSent) + ": 1\r\n");
            });
            trickle.start(50);
        }
        QElapsedTimer timer;
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QAbstractSocket::UnconnectedState, 20000);
        trickle.stop();
        // Cut off by the deadline, not by the bound of this loop; a dribbler kept sending until then.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        if (dribble)
            QVERIFY(linesSent >= 3);
    }
};

QTEST_GUILESS_MAIN(GatewayConnectionsTest)
#include "gateway_connections_test.moc"
