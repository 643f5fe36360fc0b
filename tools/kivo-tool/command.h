#pragma once
// kivo-tool's sub-commands. Each command lives in its own file and registers itself with
// KIVO_TOOL_COMMAND; main() dispatches on the first argument.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::tool {

using Arguments = std::vector<std::string>;

struct Command {
    std::string_view name;
    std::string_view usage;                   // one or more lines, each starting with "kivo-tool NAME"
    std::function<int(const Arguments&)> run; // arguments after the command name; returns the exit code
};

bool registerCommand(Command command);

// Exit codes shared by every command.
inline constexpr int kFailure = 1; // the operation ran and failed (bad document, request error, …)
inline constexpr int kUsage = 2;   // bad arguments or unreadable input

// Prints "kivo-tool: MESSAGE" on stderr and returns `code`.
int error(std::string_view message, int code = kUsage);

// Reads a whole file, or standard input for "-". Returns false when it cannot be read.
bool readInput(const std::string& path, std::string& contents);

} // namespace kivo::tool

#define KIVO_TOOL_CONCAT_(a, b) a##b
#define KIVO_TOOL_CONCAT(a, b) KIVO_TOOL_CONCAT_(a, b)
#define KIVO_TOOL_COMMAND(...)                                                                               \
    static const bool KIVO_TOOL_CONCAT(kivoToolCommand, __LINE__) = ::kivo::tool::registerCommand(__VA_ARGS__)
