#include "about.h"

#include "kivo_identity.h"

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
    return !address.isNull() && address.isLoopback();
}

QVariantMap aboutInformation(const QString& gatewayHost) {
    return {
        {QStringLiteral("version"), QStringLiteral(KIVO_VERSION)},
        {QStringLiteral("gateway"), gatewayHost},
        {QStringLiteral("localGateway"), isLocalGatewayHost(gatewayHost)},
        {QStringLiteral("artworkLicense"), QStringLiteral(KIVO_ARTWORK_LICENSE)},
        {QStringLiteral("homepage"), QStringLiteral(KIVO_HOMEPAGE)},
    };
}

} // namespace kivo
