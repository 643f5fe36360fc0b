#pragma once
// What the settings page's About section shows: this build's version, the gateway the pages come from,
// the licence of the app's own artwork and the project page.

#include <QString>
#include <QVariantMap>

namespace kivo {

// Keys: "version", "gateway" (HOST[:PORT] as the launch settings give it), "localGateway" (the gateway is
// on this machine), "artworkLicense" (an SPDX id), "homepage" (a URL).
QVariantMap aboutInformation(const QString& gatewayHost);

// Whether a "HOST", "HOST:PORT" or "[V6]:PORT" names this machine: a loopback address or "localhost".
bool isLocalGatewayHost(const QString& hostAndPort);

} // namespace kivo
