#pragma once
// The gateway's own certificate authority and its server certificate for localhost, 127.0.0.1, ::1 and
// the address the gateway listens on, created on first start in the data folder. The app trusts DIR/ca.pem;
// nothing switches verification off.

#include <filesystem>
#include <string>

namespace kivo::gatewaysim {

struct CertificatePaths {
    std::filesystem::path caCertificate;     // ca.pem: what clients trust
    std::filesystem::path caKey;             // ca-key.pem (owner-only)
    std::filesystem::path serverCertificate; // server.pem: server certificate, then the CA
    std::filesystem::path serverKey;         // server-key.pem (owner-only)
};

CertificatePaths certificatePaths(const std::filesystem::path& dataDir);

// Creates whatever is missing: a new authority (and so a new server certificate) when the authority or its
// key is absent, a new server certificate when that or its key is absent, it expires within a day or it
// does not name `host` (an IP address or a name; a gateway started on another address than before).
// False with a message when a file cannot be written or read.
bool ensureCertificates(const std::filesystem::path& dataDir, std::string* error,
                        const std::string& host = "127.0.0.1");

} // namespace kivo::gatewaysim
