/*
 * Seals and opens short texts with libsodium's ChaCha20-Poly1305 IETF AEAD, keeping the nonce in
 * front of ciphertext and tag. decrypt reads the hexadecimal key, decodes strict Base64, opens the
 * bytes and checks that the result is UTF-8; encrypt draws a random nonce and seals.
 * encryptParameters builds a 64-digit key from two random UUID texts and seals each value under it
 * with its own nonce. Failures come back as empty optionals, and sodiumReady() runs libsodium's
 * one-time set-up before the library is used.
 */
#include "gateway/encryption_manager.h"
#include "gateway/encryption_manager_seal.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

#include <sodium.h>

#include <algorithm>

namespace kivo {

namespace {

Q_LOGGING_CATEGORY(lcCipher, "kivo.cipher")

// libsodium must be initialised once before its random source is used; a function-local static makes
// the first call thread-safe.
bool sodiumReady() {
    // sodium_init returns 0 on first success, 1 when already initialised and -1 on failure; a
    // failure is remembered for the rest of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Upper-case hyphenated text of a random (version 4) UUID.
std::string randomUuidText() {
    std::uint8_t bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Sets the version nibble to 4 and the variant bits to 10, as RFC 4122 requires for random
    // UUIDs.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}

} // namespace

namespace cipher {

std::optional<EncryptionManager::Bytes> seal(std::span<const std::uint8_t> plaintext,
                                             std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> nonce,
                                             std::span<const std::uint8_t> associatedData) {
    if (!sodiumReady() || key.size() != kKeyBytes || nonce.size() != kNonceBytes)
        return std::nullopt;
    // Exactly nonce, ciphertext and tag; the ciphertext is as long as the plaintext, so a 5-byte
    // text gives 12 + 5 + 16 = 33 bytes.
    EncryptionManager::Bytes combined(kNonceBytes + plaintext.size() + kTagBytes);
    std::copy(nonce.begin(), nonce.end(), combined.begin());
    unsigned long long sealedLength = 0;
    // Writes ciphertext and tag after the nonce; the null argument is the unused secret-nonce
    // slot.
    if (crypto_aead_chacha20poly1305_ietf_encrypt(
            combined.data() + kNonceBytes, &sealedLength, plaintext.data(), plaintext.size(),
            associatedData.data(), associatedData.size(), nullptr, nonce.data(), key.data()) != 0)
        return std::nullopt;
    return combined;
}

std::optional<EncryptionManager::Bytes> open(std::span<const std::uint8_t> combined,
                                             std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> associatedData) {
    // Requiring at least nonce and tag length first keeps the subtraction below from wrapping.
    if (!sodiumReady() || key.size() != kKeyBytes || combined.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const auto sealed = combined.subspan(kNonceBytes);
    EncryptionManager::Bytes plaintext(sealed.size() - kTagBytes);
    unsigned long long plaintextLength = 0;
    // The nonce is read from the first 12 bytes of combined; when the tag fails, the plaintext
    // buffer is discarded.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plaintext.data(), &plaintextLength, nullptr, sealed.data(),
                                                  sealed.size(), associatedData.data(), associatedData.size(),
                                                  combined.data(), key.data()) != 0)
        return std::nullopt;
    return plaintext;
}

std::optional<EncryptionManager::Bytes> fromBase64(std::string_view text) {
    if (!sodiumReady())
        return std::nullopt;
    // Every 4 characters decode to at most 3 bytes, so a 4-character text gets a 6-byte buffer;
    // the real length comes back in length.
    EncryptionManager::Bytes bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // No ignore set and no end pointer: any character outside the alphabet, whitespace included, and any
    // missing padding fail the whole text instead of ending it early.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string toBase64(std::span<const std::uint8_t> bytes) {
    // The encoded length counts a terminating NUL: 3 bytes give 4 characters plus 1.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
        // Lead bytes C0 and C1 (always overlong), F5 to FF and stray continuation bytes all fall
        // to the final else.
        if (lead >= 0xc2 && lead <= 0xdf) {
            extra = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            extra = 2;
            if (lead == 0xe0)
                low = 0xa0; // overlong
            else if (lead == 0xed)
                high = 0x9f; // surrogates
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            extra = 3;
            if (lead == 0xf0)
                low = 0x90; // overlong
            else if (lead == 0xf4)
                high = 0x8f; // above U+10FFFF
        } else {
            return false;
        }
        // Fewer than extra bytes remain after the lead: a lead of E2 with only one byte after it
        // is cut short.
        if (n - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            // Only the second byte has the narrowed range; later ones may be any continuation
            // byte, so E0 A0 80 (U+0800) passes and E0 9F BF fails.
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xbf))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace cipher

// A 32-byte key needs 64 digits; "0aFf" gives 0A FF and "abc" gives AB. An empty text gives an
// empty key, which the length check in seal or open then refuses.
std::optional<EncryptionManager::Bytes> EncryptionManager::readKey(std::string_view keyText) {
    Bytes key;
    key.reserve(keyText.size() / 2);
    for (std::size_t i = 0; 2 * i + 1 < keyText.size(); ++i) {
        const int high = hexDigit(keyText[2 * i]);
        const int low = hexDigit(keyText[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return key;
}

std::optional<std::string> EncryptionManager::decrypt(std::optional<std::string_view> key,
                                                      std::optional<std::string_view> dataString) {
    if (!key || !dataString)
        return std::nullopt;
    const auto keyBytes = readKey(*key);
    if (!keyBytes)
        return std::nullopt;
    const auto combined = cipher::fromBase64(*dataString);
    if (!combined || combined->size() < cipher::kNonceBytes + cipher::kTagBytes)
        return std::nullopt;
    const auto plaintext = cipher::open(*combined, *keyBytes);
    if (!plaintext)
        return std::nullopt;
    std::string text(plaintext->begin(), plaintext->end());
    if (!cipher::isValidUtf8(text))
        return std::nullopt;
    return text;
}

std::optional<EncryptionManager::Bytes> EncryptionManager::encrypt(std::optional<std::string_view> plaintext,
                                                                   std::optional<std::string_view> key) {
    if (!plaintext || !key || !sodiumReady())
        return std::nullopt;
    const auto keyBytes = readKey(*key);
    if (!keyBytes)
        return std::nullopt;
    std::uint8_t nonce[cipher::kNonceBytes];
    randombytes_buf(nonce, sizeof nonce);
    // The nonce is copied into the output; seal refuses a key that is not 32 bytes.
    return cipher::seal(asBytes(*plaintext), *keyBytes, nonce);
}

EncryptionManager::SealedParameters
EncryptionManager::encryptParameters(const std::map<std::string, std::string>& parameters) {
    SealedParameters result;
    if (!sodiumReady())
        return result;
    // Two UUID texts of 36 characters each lose their 8 hyphens in all: 64 hexadecimal digits, the
    // 32 bytes the cipher needs.
    result.key = randomUuidText() + randomUuidText();
    std::erase(result.key, '-');
    for (const auto& [name, value] : parameters) {
        // One key for all values, each with its own nonce from encrypt.
        const auto combined = encrypt(value, result.key);
        if (!combined)
            continue;
        auto text = cipher::toBase64(*combined);
        // Only the name and the Base64 form are logged, never result.key.
        qCDebug(lcCipher).noquote() << QString::fromStdString(name) + QStringLiteral(" = ") +
                                           QString::fromStdString(text);
        result.parameters.emplace(name, std::move(text));
    }
    return result;
}

} // namespace kivo
