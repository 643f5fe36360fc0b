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

// The data directory by its real path (links resolved, as SQLite opens no store through a link), created
// when missing. A directory this call creates is readable by its owner only (0700); an existing one is
// used as it is, and when others may read it that is logged once per process (its files stay owner-only
// either way). Nothing when it is not a folder, cannot be created or cannot be written; that is logged
// once per folder and reason.
std::optional<QString> ensureDataDirectory();
// The same for a directory the caller chose instead of the process's.
std::optional<QString> ensureDataDirectory(const QString& directoryPath);

// Makes the database file at `path` one that only its owner can read or write, whatever the umask:
// creates it empty with mode 0600 when missing, and takes every group and other permission off an
// existing file and off its "-wal" and "-shm" companions (SQLite gives new companions the database
// file's mode). A symbolic link is never followed. False when the file can neither be created nor
// opened.
bool prepareOwnerOnlyFile(const QString& path);

} // namespace kivo::platform
