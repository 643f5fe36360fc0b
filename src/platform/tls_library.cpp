#include "tls_library.h"

#include <openssl/crypto.h>

namespace kivo::platform {

void keepTlsLibraryUntilExit() {
    // Only the first initialisation decides whether the library registers its exit-time clean-up.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace kivo::platform
