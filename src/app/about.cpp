/*
 * Builds the About section's key-value map and decides whether the gateway host is this machine.
 */
#include "about.h"

#include "kivo_version.h"

#include <QHostAddress>

namespace kivo {

bool isLocalGatewayHost(const QString& hostAndPort) {
    QString host = hostAndPort.trimmed();
    if (host.startsWith(QLatin1Char('['))) {
        host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        host = host.left(host.indexOf(QLatin1Char(':')));
    }
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    // A hostname parses as a null address and counts as not local.
    return !address.isNull() && address.isLoopback();
}

QVariantMap aboutInformation(const QString& gatewayHost) {
    return {
        {QStringLiteral("version"), QString::fromUtf8(kVersion.data(), qsizetype(kVersion.size()))},
        {QStringLiteral("gateway"), gatewayHost},
        {QStringLiteral("localGateway"), isLocalGatewayHost(gatewayHost)},
        {QStringLiteral("artworkLicense"), QString::fromLatin1(kArtworkLicense)},
        {QStringLiteral("homepage"), QString::fromLatin1(kHomepage)},
    };
}

} // namespace kivo
