// Input: a key text, a newline, then a data text. decrypt must never crash; what it returns must be
// UTF-8; and the data text, when it is UTF-8, must come back from a seal and open under a fixed key.

#include "gateway/encryption_manager.h"
#include "gateway/encryption_manager_seal.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kivo::EncryptionManager;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view key = input.substr(0, newline);
    const std::string_view text = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const auto opened = EncryptionManager::decrypt(key, text);
    if (opened && !kivo::cipher::isValidUtf8(*opened)) {
        std::fprintf(stderr, "decrypt returned text that is not UTF-8\n");
        std::abort();
    }

    static const std::string fixedKey(64, 'a');
    if (kivo::cipher::isValidUtf8(text)) {
        const auto sealed = EncryptionManager::encrypt(text, fixedKey);
        if (!sealed || sealed->size() != text.size() + 28)
            std::abort();
        if (EncryptionManager::decrypt(fixedKey, kivo::cipher::toBase64(*sealed)) != std::string(text)) {
            std::fprintf(stderr, "a sealed text did not open to itself\n");
            std::abort();
        }
    }
    return 0;
}
