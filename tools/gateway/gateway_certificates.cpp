/*
 * Keeps a two-level chain of trust in the data folder: a self-signed authority on a P-256 key, and
 * a server certificate that it signs for the loopback names and the listening host.
 * ensureCertificates reads what is already there and reuses each piece only while its key matches
 * and it still qualifies. Otherwise it creates that piece again, and a new authority always brings
 * a new server certificate with it. Every file goes through a temporary name and is renamed into
 * place, and key files are made owner-only. The server file holds the leaf followed by the
 * authority, so one read yields the whole chain.
 */
#include "gateway_certificates.h"

#include "text_parsing.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace kivo::gatewaysim {
namespace {

// One deleter for all three OpenSSL handle types, so each unique_ptr frees its handle with the
// matching free function.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;

// Seconds in a day, used as the unit for X509_gmtime_adj offsets.
constexpr long kDay = 24 * 60 * 60;

Key newKey() {
    return Key(EVP_EC_gen("P-256"));
}

// Builds the extension from its configuration text with `issuer` as the signer context, which the
// authority key identifier needs to read the issuer's key id. X509_add_ext stores its own copy, so
// the built extension is freed whether or not adding it worked.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Sets the version, a random serial, the validity and the subject. It does not set the issuer or
// any extensions and signs nothing; every caller does those afterwards.
Cert newCertificate(EVP_PKEY* key, const char* commonName, long days) {
    Cert cert(X509_new());
    if (!cert)
        return nullptr;
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 128-bit serial positive when it is encoded as a DER integer.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from a day ago, so a client whose clock runs somewhat behind still accepts the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kDay);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Weather Kivo"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    return cert;
}

// Writes to PATH.tmp and renames it over the target only after `write` returns 1 and the BIO is
// closed. Readers therefore see either the old file or the whole new one. The reset before the
// rename flushes and closes the file.
bool writeFile(const std::filesystem::path& path, bool secret, const std::function<int(BIO*)>& write) {
    const std::filesystem::path temp = path.string() + ".tmp";
    std::unique_ptr<BIO, Free> bio(BIO_new_file(temp.c_str(), "w"));
    if (!bio)
        return false;
    // Key files are restricted before any key byte is written to them.
    if (secret)
        ::chmod(temp.c_str(), 0600);
    if (write(bio.get()) != 1)
        return false;
    bio.reset();
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

Key readKey(const std::filesystem::path& path) {
    std::unique_ptr<BIO, Free> bio(BIO_new_file(path.c_str(), "r"));
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Cert readCert(const std::filesystem::path& path) {
    std::unique_ptr<BIO, Free> bio(BIO_new_file(path.c_str(), "r"));
    return Cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Whether the certificate is good for `host`, an IP address or a DNS name, as a client checks it.
bool certificateNames(X509* cert, const std::string& host) {
    // An IP literal is matched only against IP entries. Anything else goes to host-name matching,
    // which applies the usual DNS and wildcard rules.
    if (X509_check_ip_asc(cert, host.c_str(), 0) == 1)
        return true;
    return X509_check_host(cert, host.c_str(), host.size(), 0, nullptr) == 1;
}

// The server certificate's names: the loopback ones, and the listening address when it is another.
std::string alternativeNames(const std::string& host) {
    std::string names = "DNS:localhost,IP:127.0.0.1,IP:::1";
    if (host.empty() || host == "localhost" || host == "127.0.0.1" || host == "::1")
        return names;
    unsigned char address[16];
    const bool isAddress =
        inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
    return names + (isAddress ? ",IP:" : ",DNS:") + host;
}

} // namespace

CertificatePaths certificatePaths(const std::filesystem::path& dataDir) {
    return {dataDir / "ca.pem", dataDir / "ca-key.pem", dataDir / "server.pem", dataDir / "server-key.pem"};
}

// The authority is kept only when both of its files parse and its key matches the certificate. Any
// other case replaces both with a fresh ten-year authority.
bool ensureCertificates(const std::filesystem::path& dataDir, std::string* error, const std::string& host) {
    const CertificatePaths paths = certificatePaths(dataDir);
    Key caKey = readKey(paths.caKey);
    Cert ca = readCert(paths.caCertificate);
    bool newAuthority = false;
    if (!caKey || !ca || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        caKey = newKey();
        if (!caKey)
            return fail(error, "cannot create a key for the certificate authority");
        ca = newCertificate(caKey.get(), "Weather Kivo local gateway CA", 3650);
        if (!ca)
            return fail(error, "cannot create the certificate authority");
        // Self-signed: the issuer name is the certificate's own subject.
        X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
        // pathlen:0 lets this authority sign only end certificates. keyCertSign lets it sign at
        // all, and the subject key identifier gives the server certificates a key id to point back
        // to.
        if (!addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
            !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
            !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
            X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
            return fail(error, "cannot sign the certificate authority");
        if (!writeFile(paths.caKey, true,
                       [&](BIO* b) {
                           return PEM_write_bio_PrivateKey(b, caKey.get(), nullptr, nullptr, 0, nullptr,
                                                           nullptr);
                       }) ||
            !writeFile(paths.caCertificate, false, [&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); }))
            return fail(error, "cannot write the certificate authority into " + dataDir.string());
        // Set so that the server certificate below is always reissued under the new authority,
        // since the old one would no longer chain to it.
        newAuthority = true;
    }

    Key serverKey = readKey(paths.serverKey);
    Cert server = readCert(paths.serverCertificate);
    // The current server certificate is kept only when all of these hold: the authority was not
    // just replaced, its key matches, it has not expired, this authority issued it, and it names
    // `host`.
    const bool serverUsable =
        !newAuthority && serverKey && server && X509_check_private_key(server.get(), serverKey.get()) == 1 &&
        X509_cmp_time(X509_get0_notAfter(server.get()), nullptr) > 0 &&
        X509_check_issued(ca.get(), server.get()) == X509_V_OK && certificateNames(server.get(), host);
    if (serverUsable) {
        // Not expiring is not enough; the certificate must still be valid a day from now. One that
        // ends within the next day is replaced rather than left to lapse while the gateway runs.
        time_t soon = time(nullptr) + kDay;
        if (X509_cmp_time(X509_get0_notAfter(server.get()), &soon) > 0)
            return true;
    }
    serverKey = newKey();
    if (!serverKey)
        return fail(error, "cannot create a key for the server certificate");
    // The subject says localhost, but clients match the alternative names, which also hold the
    // loopback addresses and `host`. It is valid for 825 days.
    server = newCertificate(serverKey.get(), "localhost", 825);
    if (!server)
        return fail(error, "cannot create the server certificate");
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    if (!addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(server.get(), ca.get(), NID_subject_alt_name, alternativeNames(host).c_str()) ||
        !addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0)
        return fail(error, "cannot sign the server certificate");
    if (!writeFile(paths.serverKey, true,
                   [&](BIO* b) {
                       return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr,
                                                       nullptr);
                   }) ||
        !writeFile(paths.serverCertificate, false, [&](BIO* b) {
            // Leaf first, then the authority, so the TLS server can present the whole chain. The
            // lambda reports 1 only when both writes succeeded.
            return PEM_write_bio_X509(b, server.get()) == 1 && PEM_write_bio_X509(b, ca.get()) == 1 ? 1 : 0;
        }))
        return fail(error, "cannot write the server certificate into " + dataDir.string());
    return true;
}

} // namespace kivo::gatewaysim
