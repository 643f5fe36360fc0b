// Time to first byte of the local gateway's answers over one kept-alive TLS connection on loopback: from
// the last byte of a request written to the first byte of its answer read. Small answers are where a
// server that writes its header and body separately without TCP_NODELAY waits for the client's delayed
// acknowledgement (about 40 ms on Linux). After the run the medians are printed against the target:
//   median time to first byte of a small answer ≤ 5 ms, and to its last byte as well

#include "gateway_server.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivo::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTargetMs = 5.0;
constexpr std::int64_t kClockMs = 1781956800000; // 2026-06-20T12:00:00Z

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "gateway benchmark: %s\n", what);
    ERR_print_errors_fp(stderr);
    std::exit(1);
}

// The gateway, started once for the whole run on free loopback ports.
class Gateway {
public:
    Gateway() {
        if (!m_dir.isValid())
            fail("no temporary folder");
        gatewaysim::GatewayOptions options;
        options.dataDir = m_dir.filePath(QStringLiteral("gateway")).toStdString();
        options.port = 0;
        options.adminPort = -1;
        options.clockMs = kClockMs;
        options.log = [](std::string_view) {};
        m_server = std::make_unique<gatewaysim::GatewayServer>(options);
        std::string error;
        if (!m_server->start(&error))
            fail(error.c_str());
    }
    int port() const { return m_server->port(); }
    std::string caFile() const { return m_server->caFile().string(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<gatewaysim::GatewayServer> m_server;
};

Gateway& gateway() {
    static Gateway instance;
    return instance;
}

// One TLS connection that the client keeps alive; it connects again only when the server closes it.
class Connection {
public:
    Connection(int port, const std::string& caFile)
        : m_port(port) {
        m_ctx = SSL_CTX_new(TLS_client_method());
        if (!m_ctx || SSL_CTX_load_verify_locations(m_ctx, caFile.c_str(), nullptr) != 1)
            fail("cannot load the gateway's CA");
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
    }
    ~Connection() {
        close();
        SSL_CTX_free(m_ctx);
    }

    struct Timing {
        double firstByteMs;
        double wholeMs;
    };

    // Sends `request` and reads its whole answer: the times to its first byte and to its last.
    Timing exchange(const std::string& request) {
        if (!m_ssl)
            open();
        const auto sent = write(request);
        char first = 0;
        if (SSL_read(m_ssl, &first, 1) != 1)
            fail("no answer");
        const auto arrived = Clock::now();
        std::string answer(1, first);
        readRest(answer);
        const auto whole = Clock::now();
        if (answer.find("\r\nConnection: close\r\n") != std::string::npos)
            close();
        return {std::chrono::duration<double, std::milli>(arrived - sent).count(),
                std::chrono::duration<double, std::milli>(whole - sent).count()};
    }

private:
    void open() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket < 0 || ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            fail("cannot connect");
        // The client writes each request whole; only the server's writes are under test.
        const int one = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_socket);
        SSL_set_tlsext_host_name(m_ssl, "localhost");
        if (SSL_connect(m_ssl) != 1)
            fail("TLS handshake failed");
    }
    void close() {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }
    Clock::time_point write(const std::string& request) {
        if (SSL_write(m_ssl, request.data(), static_cast<int>(request.size())) != int(request.size()))
            fail("cannot send");
        return Clock::now();
    }
    // Reads up to the end of the header block, then Content-Length bytes of body.
    void readRest(std::string& answer) {
        char buffer[16384];
        std::size_t headerEnd = std::string::npos;
        std::size_t total = std::string::npos;
        while (total == std::string::npos || answer.size() < total) {
            const int n = SSL_read(m_ssl, buffer, sizeof buffer);
            if (n <= 0)
                fail("answer cut off");
            answer.append(buffer, std::size_t(n));
            if (headerEnd == std::string::npos &&
                (headerEnd = answer.find("\r\n\r\n")) != std::string::npos) {
                const auto at = answer.find("Content-Length: ");
                if (at == std::string::npos || at > headerEnd)
                    fail("answer without Content-Length");
                total = headerEnd + 4 + std::stoul(answer.substr(at + 16));
            }
        }
    }

    int m_port;
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    int m_socket = -1;
};

struct Medians {
    double firstByteMs = 0;
    double wholeMs = 0;
    double firstByteP90Ms = 0;
};

std::map<std::string, Medians>& medians() {
    static std::map<std::string, Medians> values;
    return values;
}

double quantile(std::vector<double> samples, double q) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * double(samples.size())))];
}

std::string request(const std::string& target) {
    return "GET " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\nKivo-User-Id: bench\r\n"
           "X-Schema-Version: 2\r\nConnection: keep-alive\r\n\r\n";
}

const std::string kPrefix = "/aa_service=server7/aa_apikey=H4TQ7ZKM2XPB9WDC6RJF8NVG/v1/";

void timeToFirstByte(benchmark::State& state, const std::string& name, const std::string& target) {
    Connection connection(gateway().port(), gateway().caFile());
    const std::string text = request(target);
    connection.exchange(text); // the handshake and first answer are not measured
    std::vector<double> firstBytes, wholes;
    for (auto _ : state) {
        const auto timing = connection.exchange(text);
        state.SetIterationTime(timing.firstByteMs / 1000.0);
        firstBytes.push_back(timing.firstByteMs);
        wholes.push_back(timing.wholeMs);
    }
    const Medians result{quantile(firstBytes, 0.5), quantile(wholes, 0.5), quantile(firstBytes, 0.9)};
    state.counters["ttfb_median_ms"] = result.firstByteMs;
    state.counters["ttfb_p90_ms"] = result.firstByteP90Ms;
    state.counters["whole_median_ms"] = result.wholeMs;
    medians()[name] = result;
}

} // namespace
} // namespace kivo::bench

int main(int argc, char** argv) {
    using namespace kivo::bench;
    // A 46-byte 404 and a 7 KB snapshot document: both small enough for the header and the body to
    // leave in separate small segments.
    benchmark::RegisterBenchmark(
        "ttfb/unknown_path_404",
        [](benchmark::State& state) { timeToFirstByte(state, "unknown_path_404", kPrefix + "nothing/here"); })
        ->UseManualTime()
        ->Iterations(200)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ttfb/snapshot_info",
                                 [](benchmark::State& state) {
                                     timeToFirstByte(
                                         state, "snapshot_info",
                                         kPrefix + "weather/location/info?codeType=provider&code=2988507");
                                 })
        ->UseManualTime()
        ->Iterations(200)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    std::printf("\nmedian time to first byte over a kept-alive TLS connection (target <= %.1f ms)\n",
                kTargetMs);
    for (const auto& [name, m] : medians()) {
        std::printf("  %-20s %8.2f ms  %s   (90th percentile %.2f ms; whole answer, median %.2f ms)\n",
                    name.c_str(), m.firstByteMs, m.firstByteMs <= kTargetMs ? "ok" : "OVER", m.firstByteP90Ms,
                    m.wholeMs);
        // The whole of a small answer is held back just the same when the body waits for an
        // acknowledgement, so it is held to the same target.
        met = met && m.firstByteMs <= kTargetMs && m.wholeMs <= kTargetMs;
    }
    return met ? 0 : 1;
}
