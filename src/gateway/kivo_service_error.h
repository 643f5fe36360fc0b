#pragma once
// The one failure vocabulary of everything that talks to the gateway, and the result types the awaited
// requests return.

#include "model/expected.h"
#include "model/json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace kivo {

class KivoServiceError {
public:
    // In the order of the gateway protocol's error table.
    enum class Kind {
        validationError,    // HTTP 400; may carry the response body
        noInternetError,    // the device has no network to reach the gateway with
        corruptedDataError, // a body is missing or does not decode
        authorisationError, // HTTP 401
        notFoundError,      // HTTP 404
        otherError, // any other transport failure of an awaited request, or a URL that cannot be formed
    };

    explicit KivoServiceError(Kind kind, std::optional<QByteArray> payload = std::nullopt)
        : m_kind(kind)
        , m_payload(kind == Kind::validationError ? std::move(payload) : std::nullopt) {}

    static KivoServiceError validationError(std::optional<QByteArray> body = std::nullopt) {
        return KivoServiceError(Kind::validationError, std::move(body));
    }
    static KivoServiceError noInternetError() { return KivoServiceError(Kind::noInternetError); }
    static KivoServiceError corruptedDataError() { return KivoServiceError(Kind::corruptedDataError); }
    static KivoServiceError authorisationError() { return KivoServiceError(Kind::authorisationError); }
    static KivoServiceError notFoundError() { return KivoServiceError(Kind::notFoundError); }
    static KivoServiceError otherError() { return KivoServiceError(Kind::otherError); }

    Kind kind() const { return m_kind; }
    // The response body of a validationError, when the operation kept it.
    const std::optional<QByteArray>& payload() const { return m_payload; }

    // Same case, and for validationError the same payload (two absent payloads are equal).
    bool operator==(const KivoServiceError& other) const {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

    // The case name, e.g. "notFoundError".
    QString name() const;

private:
    Kind m_kind;
    std::optional<QByteArray> m_payload;
};

// The caller gave the request up (see cancellation.h). Not a failure of the gateway or of the network, so
// not a KivoServiceError: callers drop the outcome instead of reporting it.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};

// Why an awaited request has no result: the gateway's error, a body that did not decode, or the caller's
// cancellation.
using RequestError = std::variant<KivoServiceError, JsonError, Cancelled>;

template <class T> using ServiceResult = Expected<T, KivoServiceError>;
template <class T> using DocumentResult = Expected<T, RequestError>;

inline bool isCancelled(const RequestError& error) {
    return std::holds_alternative<Cancelled>(error);
}
// The gateway's error, when that is why there is no result.
inline std::optional<KivoServiceError> serviceError(const RequestError& error) {
    if (const auto* service = std::get_if<KivoServiceError>(&error))
        return *service;
    return std::nullopt;
}

// A short description for logs and kivo-tool: the error's case name, "decodingError: PATH: REASON" or
// "cancelled".
QString describe(const RequestError& error);

} // namespace kivo
