#pragma once
// The sealing primitive under EncryptionManager, with the nonce supplied by the caller. Exposed only so
// the published AEAD test vectors can be checked; the application always goes through EncryptionManager,
// which draws a fresh nonce for every value.

#include "gateway/encryption_manager.h"

#include <span>

namespace kivo::cipher {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// nonce ‖ ciphertext ‖ tag, or absent when the key or nonce has the wrong length.
std::optional<EncryptionManager::Bytes> seal(std::span<const std::uint8_t> plaintext,
                                             std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> nonce,
                                             std::span<const std::uint8_t> associatedData = {});

// The plaintext of nonce ‖ ciphertext ‖ tag, or absent when the key has the wrong length, the input is
// shorter than nonce and tag, or the tag does not verify.
std::optional<EncryptionManager::Bytes> open(std::span<const std::uint8_t> combined,
                                             std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> associatedData = {});

// Strict standard Base64: padding required, no whitespace or other characters, unused bits zero.
std::optional<EncryptionManager::Bytes> fromBase64(std::string_view text);
std::string toBase64(std::span<const std::uint8_t> bytes);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

} // namespace kivo::cipher
