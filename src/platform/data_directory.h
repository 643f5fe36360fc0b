#pragma once
// Where the application keeps its stores: the path given by setDataDirectory() (kivo-tool --data-dir,
// tests), else $KIVO_DATA_DIR, else the per-user application-data location of "WeatherKivo".

#include <QString>

#include <optional>

namespace kivo::platform {

// The configured path; it may not exist yet. Thread-safe.
QString dataDirectoryPath();

// Installs a path that takes precedence over the environment; nothing restores the usual choice.
void setDataDirectory(std::optional<QString> path);
// The path setDataDirectory() installed, if any.
std::optional<QString> dataDirectoryOverride();

// Installs a path for as long as it lives, then puts back whatever was installed before, however the
// scope is left.
class ScopedDataDirectory {
public:
    explicit ScopedDataDirectory(std::optional<QString> path)
        : m_previous(dataDirectoryOverride()) {
        setDataDirectory(std::move(path));
    }
    ~ScopedDataDirectory() { setDataDirectory(m_previous); }
    ScopedDataDirectory(const ScopedDataDirectory&) = delete;
    ScopedDataDirectory& operator=(const ScopedDataDirectory&) = delete;

private:
    std::optional<QString> m_previous;
};

// The data directory, created when missing. A directory this call creates is readable by its owner
// only (0700); an existing one is used as it is. Nothing when it cannot be created.
std::optional<QString> ensureDataDirectory();
// The same for a directory the caller chose instead of the process's.
std::optional<QString> ensureDataDirectory(const QString& directoryPath);

} // namespace kivo::platform
