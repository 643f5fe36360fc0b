#pragma once
// kivo-gateway's server: the app's gateway protocol over HTTPS on loopback, with saved places in SQLite,
// place search over the bundled city list, synthetic weather, and an admin port for fault switches,
// request counters and the clock. Tests start it in-process on port 0.

#include "city_catalogue.h"
#include "fault_switches.h"
#include "tls_connection_server.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kivo::gatewaysim {

inline constexpr int kDefaultPort = 47443;
inline constexpr int kDefaultAdminPort = 47444;
inline constexpr std::string_view kDefaultApiKey = "H4TQ7ZKM2XPB9WDC6RJF8NVG";
inline constexpr int kSavedPlaceLimit = 8;

// "Now" for every answer: the system clock, or a frozen instant for reproducible runs.
class GatewayClock {
public:
    std::int64_t nowMs() const;
    void freeze(std::int64_t unixMs) { m_frozenMs.store(unixMs); }
    void thaw() { m_frozenMs.store(kRunning); }
    bool frozen() const { return m_frozenMs.load() != kRunning; }
    // Moves a frozen clock on; a running clock is shifted by the same amount.
    void advance(std::int64_t ms);

private:
    static constexpr std::int64_t kRunning = INT64_MIN;
    std::atomic<std::int64_t> m_frozenMs{kRunning};
    std::atomic<std::int64_t> m_shiftMs{0};
};

// ISO 8601 date-time ("2026-12-13T14:00:00Z", "2026-12-13T15:00:00+01:00"; no zone reads as UTC) to
// milliseconds since 1970.
std::optional<std::int64_t> parseInstant(std::string_view text);

// Where the weather and places come from: made-up weather, or Open-Meteo's public forecast service.
enum class ProviderKind { synthetic, openMeteo };

struct GatewayOptions {
    std::filesystem::path dataDir;
    std::string host = "127.0.0.1";
    int port = kDefaultPort;           // 0 picks a free port
    int adminPort = kDefaultAdminPort; // 0 picks a free port, negative turns the admin port off
    std::string apiKey = std::string(kDefaultApiKey);
    std::string appId; // when set, "Kivo-App-Id" must carry it
    std::int64_t ttlSeconds = 600;
    int savedPlaceLimit = kSavedPlaceLimit;
    std::filesystem::path placesFile;            // the bundled list when empty
    std::shared_ptr<const CityCatalogue> places; // already loaded (tests share one); else read placesFile
    std::optional<std::int64_t> clockMs;         // freeze "now" here
    FaultSettings faults;
    ProviderKind provider = ProviderKind::synthetic;
    // For Open-Meteo: "https://HOST[:PORT]" in place of its public hosts (paths stay), one more authority
    // to trust, and how long to wait for it.
    std::string providerBaseUrl;
    std::filesystem::path providerCaFile;
    std::chrono::milliseconds providerTimeout{10000};
    ConnectionLimits connections;              // workers, per-address cap and time-outs of the HTTPS port
    bool http2 = true;                         // offer HTTP/2 (ALPN h2) beside HTTP/1.1
    std::uint64_t seed = 1;                    // for jitter and random failures
    std::function<void(std::string_view)> log; // one line per request; standard error when empty
};

class GatewayServer {
public:
    explicit GatewayServer(GatewayOptions options);
    ~GatewayServer();
    GatewayServer(const GatewayServer&) = delete;
    GatewayServer& operator=(const GatewayServer&) = delete;

    // Loads the places, creates the certificates if needed, opens the store, binds both ports and starts
    // serving on background threads. False with a message when any of that fails.
    bool start(std::string* error);
    // Stops accepting, ends pending delays and drips, and joins the server threads. Idempotent.
    void stop();

    int port() const;
    int adminPort() const;
    std::filesystem::path caFile() const;
    GatewayClock& clock();
    std::map<std::string, std::int64_t> counters() const;
    // The connections each client address holds on the HTTPS port now, and those waiting for a turn.
    std::map<std::string, int> connectionsByAddress() const;
    std::map<std::string, int> waitingByAddress() const;
    // TLS handshakes completed on the HTTPS port since the start, and how many of them chose HTTP/2.
    ConnectionCounts connectionCounts() const;

    // The bundled place list of this program: bundledPlacesFileFor() the executable's folder.
    static std::filesystem::path bundledPlacesFile();
    // The list beside a program in `programDir` when it is there (the build tree copies it there), else
    // "../share/weather-kivo/" of it (an installed prefix, wherever it was moved).
    static std::filesystem::path bundledPlacesFileFor(const std::filesystem::path& programDir);
    static constexpr const char* kPlacesFileName = "cities15000.tsv";

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kivo::gatewaysim
