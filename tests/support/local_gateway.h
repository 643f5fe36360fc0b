#pragma once
// The local gateway started in-process for a test: a fresh data folder, free ports on 127.0.0.1, a frozen
// clock, and the bundled place list read once per test program. Link the test with kivo_gatewaysim.
//
//     kivo::test::LocalGateway gateway;
//     QVERIFY2(gateway.start(), gateway.error().c_str());
//     // server().port() and server().caFile() for the client

#include "gateway_server.h"

#include <QTemporaryDir>

#include <httplib.h>

#include <memory>
#include <string>

namespace kivo::test {

class LocalGateway {
public:
    // 2026-06-20T12:00:00Z unless the options say otherwise.
    static constexpr std::int64_t kDefaultClockMs = 1781956800000;

    explicit LocalGateway(gatewaysim::GatewayOptions options = {})
        : m_options(std::move(options)) {}
    ~LocalGateway() { stop(); }

    bool start() {
        static const std::shared_ptr<const gatewaysim::CityCatalogue> places =
            gatewaysim::CityCatalogue::load(KIVO_PLACES_FOR_TESTS, &m_error);
        if (!places || !m_dir.isValid())
            return false;
        m_options.dataDir = m_dir.filePath("gateway").toStdString();
        if (!m_server) {
            m_options.port = 0;
            m_options.adminPort = 0;
        }
        m_options.places = places;
        if (!m_options.clockMs)
            m_options.clockMs = kDefaultClockMs;
        if (!m_options.log)
            m_options.log = [](std::string_view) {};
        // Starting again after stop() serves the same data folder on the same ports, as a restarted
        // gateway would, so a client that went offline finds it where it was.
        m_server.reset();
        m_server = std::make_unique<gatewaysim::GatewayServer>(m_options);
        if (!m_server->start(&m_error))
            return false;
        m_options.port = m_server->port();
        m_options.adminPort = m_server->adminPort();
        return true;
    }
    void stop() {
        if (m_server)
            m_server->stop();
    }

    // Saves a bundled place (its provider code and name) for `user` straight at the gateway, as an
    // earlier session of the app would have; a second later than the one saved before, so the list's
    // newest-first order is the reverse of the saving order. False when the gateway does not take it.
    bool savePlace(const std::string& user, const std::string& code, const std::string& name) {
        m_server->clock().advance(1000);
        httplib::SSLClient client(m_options.host, m_server->port());
        client.set_ca_cert_path(m_server->caFile().string().c_str());
        client.enable_server_certificate_verification(true);
        const httplib::Headers headers{{"X-Schema-Version", "2"},
                                       {"Kivo-App-Id", m_options.appId},
                                       {"Kivo-Idfv", ""},
                                       {"Kivo-User-Id", user}};
        const std::string body = R"({"locationName":")" + name + R"(","code":")" + code +
                                 R"(","provider":"accuweather","locationType":"City"})";
        const auto reply = client.Post(("/aa_service=server7/aa_apikey=" + m_options.apiKey +
                                        "/v1/weather/location?provider=accuweather")
                                           .c_str(),
                                       headers, body, "application/json");
        return reply && reply->status == 200;
    }

    // Sets the fault switches through the admin port, as a maintainer does on a running kivo-gateway
    // ("status=all:500"), or clears them all ("reset").
    bool setFaults(const std::string& query) {
        httplib::Client admin(m_options.host, m_server->adminPort());
        const auto reply = query == "reset" ? admin.Post("/faults/reset") : admin.Post("/faults?" + query);
        return reply && reply->status == 200;
    }

    gatewaysim::GatewayServer& server() { return *m_server; }
    const std::string& error() const { return m_error; }

private:
    gatewaysim::GatewayOptions m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<gatewaysim::GatewayServer> m_server;
    std::string m_error;
};

} // namespace kivo::test
