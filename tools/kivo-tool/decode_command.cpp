// kivo-tool decode KIND [FILE|-]: decodes a gateway document strictly and prints its canonical form.

#include "command.h"

#include "model/json.h"

#include <iostream>

namespace kivo::tool {
namespace {

// Strict decode followed by re-encoding. A document that decodes is printed in canonical form, and
// one that fails prints the decoder's error message and exits with kFailure.
template <class T> int decodeAndPrint(const std::string& json) {
    auto result = decodeJson<T>(json);
    if (!result)
        return error(result.error().message(), kFailure);
    std::cout << encodeJson(*result) << '\n';
    return 0;
}

// Pairs a KIND word with the decoder for its type.
struct Kind {
    std::string_view name;
    int (*run)(const std::string&);
};

// The table lookup in run is the only way a KIND is chosen. A kind added here must also be added
// to both lists of names in the messages.
constexpr Kind kKinds[] = {
    {"info", decodeAndPrint<WeatherDataDTO>},     {"snapshot", decodeAndPrint<WeatherData>},
    {"daily", decodeAndPrint<DailyItemForecast>}, {"hourly", decodeAndPrint<HourlyItemForecast>},
    {"location", decodeAndPrint<Location>},       {"locations", decodeAndPrint<LocationList>},
};

// args[0] is the KIND and args[1] the optional FILE.
int run(const Arguments& args) {
    // No arguments or more than two is a usage error (exit 2), before any kind is looked up.
    if (args.empty() || args.size() > 2)
        return error("decode takes a KIND and at most one FILE");
    for (const auto& kind : kKinds) {
        if (kind.name != args[0])
            continue;
        // Without a FILE, the document is read from standard input, the same as an explicit "-".
        const std::string path = args.size() == 2 ? args[1] : "-";
        std::string json;
        // The message says "standard input" rather than "-" when the pipe cannot be read.
        if (!readInput(path, json))
            return error("cannot read " + (path == "-" ? std::string("standard input") : path));
        return kind.run(json);
    }
    // Reached only when no table entry matched, e.g. "decode weather".
    return error("unknown KIND '" + args[0] + "' (info, snapshot, daily, hourly, location, locations)");
}

KIVO_TOOL_COMMAND({"decode",
                   "kivo-tool decode info|snapshot|daily|hourly|location|locations [FILE|-]\n"
                   "    decode a document strictly; print its canonical JSON, or the error path and exit 1",
                   run});

} // namespace
} // namespace kivo::tool
