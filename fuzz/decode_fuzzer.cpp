// Feeds arbitrary bytes to one strict decoder. Whatever decodes must encode, decode again to an equal
// record, and encode again to the very same bytes; anything else aborts.

#include "model/json.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void mismatch(const char* what, const std::string& first, const std::string& second) {
    std::fprintf(stderr, "%s\nfirst:  %s\nsecond: %s\n", what, first.c_str(), second.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Record = KIVO_FUZZ_RECORD;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = kivo::decodeJson<Record>(bytes);
    if (!decoded) {
        if (decoded.error().reason.empty())
            mismatch("a failure without a reason", std::string(bytes), "");
        return 0;
    }
    const std::string encoded = kivo::encodeJson(*decoded);
    auto again = kivo::decodeJson<Record>(encoded);
    if (!again)
        mismatch(("the encoding does not decode: " + again.error().message()).c_str(), encoded, "");
    if (!(*again == *decoded))
        mismatch("the encoding decodes to another record", encoded, kivo::encodeJson(*again));
    const std::string reencoded = kivo::encodeJson(*again);
    if (reencoded != encoded)
        mismatch("encoding is not stable", encoded, reencoded);
    return 0;
}
