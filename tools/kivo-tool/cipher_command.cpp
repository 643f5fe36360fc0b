// kivo-tool seal / open: seal configuration values under a fresh key, and open one sealed value.

#include "command.h"

#include "gateway/encryption_manager.h"
#include "gateway/encryption_manager_seal.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <unistd.h>

namespace kivo::tool {
namespace {

// Takes "--NAME VALUE" or "--NAME=VALUE" at args[i]; advances i past what it used.
// Returns false when args[i] is not that option; sets `missing` when the value is absent.
bool takeOption(const Arguments& args, std::size_t& i, std::string_view name,
                std::optional<std::string>& value, bool& missing) {
    const std::string& arg = args[i];
    if (arg == name) {
        // An option given last with no value still counts as taken, so the caller reports it as
        // missing rather than as an unknown argument.
        if (i + 1 >= args.size()) {
            missing = true;
            return true;
        }
        value = args[++i];
        return true;
    }
    // The prefix must be followed by '=': for the name --key, "--key-file=k" has '-' after the
    // prefix and is not taken, while "--key=" yields an empty value.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Creates the key file readable by its owner only. An existing file is never replaced: it may hold the
// key of values already sealed, which would become unreadable.
int writeKeyFile(const std::string& path, const std::string& key) {
    // O_EXCL fails when the path exists, O_NOFOLLOW refuses a symbolic link there, and 0600 asks
    // for owner read and write only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return error(path + " already exists; choose a new file for the key");
        return error("cannot create " + path + ": " + std::strerror(errno));
    }
    const std::string contents = key + '\n';
    const bool written =
        ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    // Saved before close, which may overwrite errno.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        return error("cannot write " + path + ": " + std::strerror(written ? errno : writeErrno));
    }
    return 0;
}

int seal(const Arguments& args) {
    std::optional<std::string> keyOut;
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool missing = false;
        if (takeOption(args, i, "--key-out", keyOut, missing)) {
            if (missing || keyOut->empty())
                return error("--key-out needs a FILE");
            continue;
        }
        const std::string& arg = args[i];
        // Split at the first '=', so "A=b=c" seals "b=c" under A and "A=" seals an empty value; a
        // leading '=' with no name is refused.
        const auto equals = arg.find('=');
        if (arg.starts_with("--") || equals == std::string::npos || equals == 0)
            return error("seal takes NAME=VALUE pairs and --key-out FILE, not '" + arg + "'");
        std::string name = arg.substr(0, equals);
        std::string value = arg.substr(equals + 1);
        if (!cipher::isValidUtf8(value))
            return error("the value of " + name + " is not UTF-8 text");
        // emplace leaves the map unchanged on a repeated name; the name was moved, so the message
        // takes it from arg again.
        if (!values.emplace(std::move(name), std::move(value)).second)
            return error(arg.substr(0, equals) + " is given twice");
    }
    // Checked after the loop so --key-out may come before or after the pairs.
    if (values.empty())
        return error("seal needs at least one NAME=VALUE");
    if (!keyOut)
        return error("seal needs --key-out FILE for the new key");

    // The sealed values are printed below; their debug lines would only repeat them on stderr.
    QLoggingCategory::setFilterRules(QStringLiteral("kivo.cipher.debug=false"));
    const auto sealed = EncryptionManager::encryptParameters(values);
    // Fewer sealed values than names given counts as a failure, before any key file exists.
    if (sealed.parameters.size() != values.size())
        return error("sealing failed", kFailure);
    // The key is saved before anything is printed, so no sealed value is shown whose key could not
    // be kept.
    if (const int code = writeKeyFile(*keyOut, sealed.key))
        return code;
    for (const auto& [name, text] : sealed.parameters)
        std::cout << name << '=' << text << '\n';
    return 0;
}

int open(const Arguments& args) {
    std::optional<std::string> key;
    std::optional<std::string> keyFile;
    std::optional<std::string> data;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool missing = false;
        // --key is tried before --key-file; a repeated option keeps its last value.
        if (takeOption(args, i, "--key", key, missing) ||
            takeOption(args, i, "--key-file", keyFile, missing)) {
            if (missing)
                return error(args[i] + " needs a value");
            continue;
        }
        if (args[i].starts_with("--"))
            return error("unknown option '" + args[i] + "'");
        if (data)
            return error("open takes one BASE64 value");
        data = args[i];
    }
    if (key && keyFile)
        return error("give either --key or --key-file, not both");
    if (keyFile) {
        std::string contents;
        if (!readInput(*keyFile, contents))
            return error("cannot read " + *keyFile);
        // Strips the newline writeKeyFile appends, and a CRLF ending too.
        while (!contents.empty() && (contents.back() == '\n' || contents.back() == '\r'))
            contents.pop_back();
        key = std::move(contents);
    }
    if (!key)
        return error("open needs --key HEX or --key-file FILE");
    if (!data)
        return error("open needs the BASE64 value");
    const auto keyBytes = EncryptionManager::readKey(*key);
    // The key is checked on its own first, so a bad key gets its own message instead of the
    // failure to open.
    if (!keyBytes || keyBytes->size() != cipher::kKeyBytes)
        return error("the key must be 64 hexadecimal digits");

    const auto text = EncryptionManager::decrypt(*key, *data);
    if (!text)
        return error("cannot open the value: wrong key, damaged, or not a sealed value", kFailure);
    std::cout << *text << '\n';
    return 0;
}

// Registers both commands with kivo-tool, each with its usage text and handler.
KIVO_TOOL_COMMAND(
    {"seal",
     "kivo-tool seal NAME=VALUE... --key-out FILE\n"
     "    seal each VALUE under a fresh key; print NAME=BASE64 lines and write the key to FILE\n"
     "    (created readable by its owner only; an existing FILE is never replaced)",
     seal});
KIVO_TOOL_COMMAND({"open",
                   "kivo-tool open --key HEX|--key-file FILE BASE64\n"
                   "    print the text sealed in BASE64, or exit 1 when it cannot be opened with the key",
                   open});

} // namespace
} // namespace kivo::tool
