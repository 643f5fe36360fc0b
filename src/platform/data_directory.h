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

// The data directory, created when missing. A directory this call creates is readable by its owner
// only (0700); an existing one is used as it is. Nothing when it cannot be created.
std::optional<QString> ensureDataDirectory();

} // namespace kivo::platform
