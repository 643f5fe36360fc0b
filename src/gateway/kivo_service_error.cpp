/*
 * Gives each KivoServiceError case its spelled-out name, and turns a RequestError into short log
 * text by checking for the gateway's error first, then for cancellation, and treating whatever is
 * left as a JsonError.
 */
#include "kivo_service_error.h"

namespace kivo {

QString KivoServiceError::name() const {
    switch (m_kind) {
    case Kind::validationError:
        return QStringLiteral("validationError");
    case Kind::noInternetError:
        return QStringLiteral("noInternetError");
    case Kind::corruptedDataError:
        return QStringLiteral("corruptedDataError");
    case Kind::authorisationError:
        return QStringLiteral("authorisationError");
    case Kind::notFoundError:
        return QStringLiteral("notFoundError");
    case Kind::otherError:
        return QStringLiteral("otherError");
    }
    // Reached only for a Kind value outside the named cases, so the function still returns a name.
    return QStringLiteral("otherError");
}

QString describe(const RequestError& error) {
    if (const auto* service = std::get_if<KivoServiceError>(&error))
        return service->name();
    if (isCancelled(error))
        return QStringLiteral("cancelled");
    return QStringLiteral("decodingError: ") + QString::fromStdString(std::get<JsonError>(error).message());
}

} // namespace kivo
