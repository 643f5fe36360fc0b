#pragma once
// The gateway's HTTPS client towards a public forecast service: the endpoints it talks to, the
// authorities it trusts, and its answers kept in the gateway's SQLite file so one key costs at most one
// request while its answer is young, however many app requests ask for it at once.

#include "provider_cache.h"
#include "weather_provider.h"

#include <openssl/x509_vfy.h>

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

struct Endpoint {
    std::string host;
    int port = 443;
};

// "https://HOST[:PORT]" (an IPv6 host in brackets) to a host and port; nothing, with a reason, for
// anything else.
std::optional<Endpoint> endpointOf(std::string_view url, std::string* why);

struct TrustStoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using TrustStore = std::unique_ptr<X509_STORE, TrustStoreFree>;

// The system's authorities and, when given, the ones of `caFile`; nullptr with a message when that file
// cannot be read. Read once: every request verifies against the same store (OpenSSL lets threads share
// it), rather than parsing the system's whole bundle again for each request.
TrustStore loadTrustStore(const std::filesystem::path& caFile, std::string* error);

struct HttpsClientSettings {
    std::string serviceName; // how error messages name the service
    std::string logTag;      // the first word of each log line
    std::string userAgent;
    std::chrono::milliseconds timeout{10000};
    // How long an answer is used before it is asked again.
    std::chrono::seconds cacheFor{600};
    std::function<void(std::string_view)> log;
};

class CachedHttpsClient {
public:
    // A query's parameters, sent URL-encoded.
    using Query = std::multimap<std::string, std::string>;
    // Whether an answer's body can be used; a reason when it cannot.
    using Check = std::function<bool(const std::string&, std::string*)>;

    CachedHttpsClient(HttpsClientSettings settings, std::unique_ptr<ProviderCache> cache, TrustStore trust);

    // The cached answer while it is young; else one request, kept when the check accepts it. Callers
    // asking for the same key at once wait for that one request rather than sending their own.
    ProviderResult<std::string> fetchCached(const std::string& key, std::int64_t nowMs,
                                            const Endpoint& endpoint, const std::string& path,
                                            const Query& query, const Check& check);
    // One GET, verified against the trust store; only a 200's body is an answer.
    ProviderResult<std::string> fetch(const Endpoint& endpoint, const std::string& path, const Query& query);

    ProviderCache& cache() const { return *m_cache; }
    const HttpsClientSettings& settings() const { return m_settings; }

private:
    void log(const std::string& line) const;

    HttpsClientSettings m_settings;
    std::unique_ptr<ProviderCache> m_cache;
    TrustStore m_trust;
};

} // namespace kivo::gatewaysim
