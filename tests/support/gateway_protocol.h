#pragma once
// The protocol a gateway test runs over. CTest registers such a test once per protocol and tells the
// program which through KIVO_TEST_GATEWAY_PROTOCOL ("h2" or "http/1.1"); without it a test keeps its own
// default. The gateway offers HTTP/2 beside HTTP/1.1 unless started without it.

#include <QByteArray>
#include <QtGlobal>

namespace kivo::test {

enum class GatewayProtocol { http1, http2 };

inline GatewayProtocol gatewayProtocolUnderTest(GatewayProtocol fallback) {
    const QByteArray chosen = qgetenv("KIVO_TEST_GATEWAY_PROTOCOL");
    if (chosen == "h2")
        return GatewayProtocol::http2;
    if (chosen == "http/1.1")
        return GatewayProtocol::http1;
    return fallback;
}

inline const char* gatewayProtocolName(GatewayProtocol protocol) {
    return protocol == GatewayProtocol::http2 ? "HTTP/2" : "HTTP/1.1";
}

} // namespace kivo::test
