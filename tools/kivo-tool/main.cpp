/*
 * Dispatches kivo-tool's subcommands by matching argv[1] against the names in a process-wide
 * command list and passing the remaining arguments to that command's run. Help and --version are
 * handled before the lookup, and an unknown name prints an error plus usage. Shared helpers print
 * "kivo-tool:"-prefixed errors and read a whole file or standard input.
 */
#include "command.h"

#include "kivo_version.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace kivo::tool {

namespace {
// A function-local static is built on its first call, so registerCommand works whatever order
// other translation units initialise in.
std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

int usage(std::ostream& out, int code) {
    out << "usage:\n";
    out << "kivo-tool --version\n";
    // Sorts a copy, so the help lines follow name order while the registry keeps registration
    // order.
    auto commands = registry();
    std::sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (const auto& command : commands)
        out << command.usage << '\n';
    return code;
}
} // namespace

bool registerCommand(Command command) {
    registry().push_back(std::move(command));
    return true;
}

int error(std::string_view message, int code) {
    std::cerr << "kivo-tool: " << message << '\n';
    return code;
}

bool readInput(const std::string& path, std::string& contents) {
    if (path == "-") {
        contents.assign(std::istreambuf_iterator<char>(std::cin), {});
        // Only a hard read error counts as failure; reaching end of input sets eofbit, not badbit.
        return !std::cin.bad();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    contents = std::move(buffer).str();
    return !file.bad();
}

} // namespace kivo::tool

int main(int argc, char** argv) {
    using namespace kivo::tool;
    if (argc < 2)
        return usage(std::cerr, kUsage);
    const std::string_view name = argv[1];
    if (name == "help" || name == "--help" || name == "-h")
        return usage(std::cout, 0);
    if (name == "--version") {
        std::cout << kivo::versionLine("kivo-tool");
        return 0;
    }
    // The first command with a matching name wins, and its Arguments start after the command name.
    for (const auto& command : registry()) {
        if (command.name == name)
            return command.run(Arguments(argv + 2, argv + argc));
    }
    error("unknown command '" + std::string(name) + "'", kUsage);
    return usage(std::cerr, kUsage);
}
