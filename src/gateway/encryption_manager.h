#pragma once
// Short enciphered texts: the sealed values of the application's build configuration.
//
// A value is sealed with ChaCha20-Poly1305 (IETF form: 12-byte nonce, 16-byte tag, no associated data)
// under a 256-bit key given as hexadecimal text, and travels as standard Base64 of
// nonce ‖ ciphertext ‖ tag. Every failure is an absent result; nothing throws.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class EncryptionManager {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct SealedParameters {
        std::string key;                               // 64 upper-case hexadecimal digits
        std::map<std::string, std::string> parameters; // the same names, values as Base64 sealed forms
    };

    EncryptionManager() = delete;

    // The UTF-8 text sealed in `dataString` (Base64, no whitespace), or absent when the key is unreadable
    // or not 32 bytes, the Base64 is malformed, the bytes are too short, the tag does not verify or the
    // plaintext is not valid UTF-8.
    static std::optional<std::string> decrypt(std::optional<std::string_view> key,
                                              std::optional<std::string_view> dataString);

    // nonce ‖ ciphertext ‖ tag of `plaintext` under a fresh random nonce, or absent when the key is
    // missing, unreadable or not 32 bytes.
    static std::optional<Bytes> encrypt(std::optional<std::string_view> plaintext,
                                        std::optional<std::string_view> key);

    // Seals every value under a fresh key and returns that key to the caller. The key is never written to
    // the log: whoever holds the log must not be able to open the values. Entries that cannot be sealed
    // are left out.
    static SealedParameters encryptParameters(const std::map<std::string, std::string>& parameters);

    // Pairwise hexadecimal reading of a key text; a trailing odd digit is ignored. Absent when a pair is
    // not two hexadecimal digits.
    static std::optional<Bytes> readKey(std::string_view keyText);
};

} // namespace kivo
