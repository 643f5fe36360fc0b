/*
 * Parses the provider's address, loads the certificate authorities once, and fetches answers over
 * HTTPS with a cache in front. fetchCached holds the cache's per-key gate across lookup, request
 * and store, so concurrent callers with one key do not each send a request. fetch builds a new
 * client for each request on the one shared trust store, and maps transport failures and HTTP
 * statuses to provider errors. Only bodies that pass the caller's check are stored.
 */
#include "cached_https_client.h"

#include "text_parsing.h"

#include <httplib.h>

namespace kivo::gatewaysim {

std::optional<Endpoint> endpointOf(std::string_view url, std::string* why) {
    constexpr std::string_view scheme = "https://";
    // The prefix comparison is case-sensitive, and an address shorter than the scheme simply fails
    // it.
    if (url.substr(0, scheme.size()) != scheme) {
        fail(why, "the provider's address must start with https://");
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    // A path, query, fragment or user part is rejected outright rather than ignored.
    if (rest.empty() || rest.find_first_of("/?#@") != std::string_view::npos) {
        fail(why, "the provider's address takes a host and port only, as https://HOST[:PORT]");
        return std::nullopt;
    }
    Endpoint e;
    const auto colon = rest.rfind(':');
    const bool bracketed = rest.front() == '[';
    // The last colon splits off a port only for an unbracketed host, or when the colon follows the
    // closing bracket. In "[::1]:8443" the port is 8443, while in "[::1]" the colons stay part of
    // the host.
    if (colon != std::string_view::npos && (!bracketed || rest[colon - 1] == ']')) {
        if (!parseWhole(rest.substr(colon + 1), e.port) || e.port < 1 || e.port > 65535) {
            fail(why, "the provider's port must be a number from 1 to 65535");
            return std::nullopt;
        }
        rest = rest.substr(0, colon);
    }
    // Strips the brackets, so the stored host is "::1" and not "[::1]".
    if (bracketed && rest.size() > 2 && rest.back() == ']')
        rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) {
        fail(why, "the provider's address has no host");
        return std::nullopt;
    }
    e.host = std::string(rest);
    return e;
}

TrustStore loadTrustStore(const std::filesystem::path& caFile, std::string* error) {
    TrustStore trust(X509_STORE_new());
    // System authorities are loaded first; a given caFile only adds to them.
    X509_STORE_set_default_paths(trust.get());
    if (!caFile.empty() && X509_STORE_load_locations(trust.get(), caFile.c_str(), nullptr) != 1) {
        fail(error, "cannot read a certificate from " + caFile.string());
        return nullptr;
    }
    return trust;
}

CachedHttpsClient::CachedHttpsClient(HttpsClientSettings settings, std::unique_ptr<ProviderCache> cache,
                                     TrustStore trust)
    : m_settings(std::move(settings))
    , m_cache(std::move(cache))
    , m_trust(std::move(trust)) {}

ProviderResult<std::string> CachedHttpsClient::fetchCached(const std::string& key, std::int64_t nowMs,
                                                           const Endpoint& endpoint, const std::string& path,
                                                           const Query& query, const Check& check) {
    const ProviderCache::Gate gate(*m_cache, key);
    // An answer counts only if it was stored at or after nowMs minus cacheFor. With the default
    // 600 s and nowMs 1,000,000, the cutoff is 400,000.
    if (auto cached = m_cache->answer(key, nowMs - m_settings.cacheFor.count() * 1000, nowMs))
        return std::move(*cached);
    auto body = fetch(endpoint, path, query);
    // A failed request returns its error unchanged and leaves the cache untouched.
    if (!body)
        return body.error();
    std::string why;
    // A rejected body is not stored, so the next call for this key asks the provider again.
    if (!check(*body, &why)) {
        log(path + ": the answer could not be read (" + why + ")");
        return ProviderError{502, "provider_bad_answer",
                             m_settings.serviceName + "'s answer could not be read"};
    }
    m_cache->store(key, nowMs, *body);
    return body;
}

ProviderResult<std::string> CachedHttpsClient::fetch(const Endpoint& endpoint, const std::string& path,
                                                     const Query& query) {
    httplib::SSLClient client(endpoint.host, endpoint.port);
    client.enable_server_certificate_verification(true);
    // The client's TLS context takes a reference to the shared store and drops it with the client.
    X509_STORE_up_ref(m_trust.get());
    client.set_ca_cert_store(m_trust.get());
    const auto timeout = m_settings.timeout;
    // Milliseconds are split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs. The
    // same limit applies to connecting, reading and writing.
    const auto secs = static_cast<time_t>(timeout.count() / 1000);
    const auto usecs = static_cast<time_t>((timeout.count() % 1000) * 1000);
    client.set_connection_timeout(secs, usecs);
    client.set_read_timeout(secs, usecs);
    client.set_write_timeout(secs, usecs);
    // Redirects are not followed, so any 3xx answer ends up as provider_failed below.
    client.set_follow_location(false);
    const httplib::Headers headers{{"User-Agent", m_settings.userAgent}, {"Accept", "application/json"}};
    const auto result = client.Get(path, query, headers);
    const std::string& name = m_settings.serviceName;
    // Only the path is logged: the query holds the coordinates or the keyword.
    if (!result) {
        log(path + ": no answer (" + httplib::to_string(result.error()) + ")");
        return ProviderError{502, "provider_unreachable", name + " could not be reached"};
    }
    // Rate limiting is reported as 503 so callers can tell it from a broken provider, which gets
    // 502.
    if (result->status == 429) {
        log(path + ": HTTP 429");
        return ProviderError{503, "provider_busy", name + " asks the gateway to slow down"};
    }
    if (result->status != 200) {
        log(path + ": HTTP " + std::to_string(result->status));
        return ProviderError{502, "provider_failed",
                             name + " answered HTTP " + std::to_string(result->status)};
    }
    return result->body;
}

void CachedHttpsClient::log(const std::string& line) const {
    // Without a log callback, the line is dropped.
    if (m_settings.log)
        m_settings.log(m_settings.logTag + " " + line);
}

} // namespace kivo::gatewaysim
