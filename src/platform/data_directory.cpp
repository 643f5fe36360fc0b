#include "data_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::platform {

namespace {

Q_LOGGING_CATEGORY(lcDataDirectory, "kivo.datadir")

std::mutex g_mutex;
std::optional<QString> g_override;
std::atomic<bool> g_openDirectoryLogged = false;

constexpr mode_t kOwnerOnlyFile = S_IRUSR | S_IWUSR;
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// The stores themselves are owner-only; a directory others can list still shows which exist.
void noteDirectoryOpenToOthers(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return;
    if (!g_openDirectoryLogged.exchange(true))
        qCWarning(lcDataDirectory,
                  "the data directory %s is readable by other users (mode %o); its files are "
                  "kept readable by their owner only",
                  qPrintable(path), unsigned(info.st_mode & 07777));
}

// Said once per folder and reason: every store, the device identifier and the analytics log ask for the
// folder, some of them again and again.
void noteUnusable(const QString& path, const QString& reason) {
    static std::mutex mutex;
    static QSet<QString> said;
    {
        std::lock_guard lock(mutex);
        if (said.contains(path + reason))
            return;
        said.insert(path + reason);
    }
    qCWarning(lcDataDirectory).noquote()
        << QStringLiteral("the data folder %1 cannot be used: %2; settings and caches last for this "
                          "session only")
               .arg(path, reason);
}

// Takes group and other permissions off an open file; a file of another owner is left as it is.
void tightenOpenFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & kOthersBits) != 0)
        ::fchmod(fd, info.st_mode & ~kOthersBits & 07777);
}

void tightenExistingFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    tightenOpenFile(fd);
    ::close(fd);
}

} // namespace

QString dataDirectoryPath() {
    {
        std::lock_guard lock(g_mutex);
        if (g_override && !g_override->isEmpty())
            return *g_override;
    }
    QString fromEnvironment = qEnvironmentVariable("KIVO_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Named explicitly rather than through the process's application name, so the app and kivo-tool
    // share one directory whatever each calls itself.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/WeatherKivo");
}

void setDataDirectory(std::optional<QString> path) {
    std::lock_guard lock(g_mutex);
    g_override = std::move(path);
}

std::optional<QString> dataDirectoryOverride() {
    std::lock_guard lock(g_mutex);
    return g_override;
}

std::optional<QString> ensureDataDirectory() {
    return ensureDataDirectory(dataDirectoryPath());
}

std::optional<QString> ensureDataDirectory(const QString& directoryPath) {
    const QString path = QDir::cleanPath(QDir(directoryPath).absolutePath());
    // SQLite refuses a store whose path goes through a symbolic link anywhere, so a data folder reached
    // through one (a moved home, a folder on another disk) is used by its real path instead.
    const auto usable = [&](const QString& folder) -> std::optional<QString> {
        const QString real = QFileInfo(folder).canonicalFilePath();
        const QString resolved = real.isEmpty() ? folder : real;
        const QByteArray native = QFile::encodeName(resolved);
        if (::access(native.constData(), R_OK | W_OK | X_OK) != 0) {
            noteUnusable(path, QStringLiteral("it cannot be written (%1)").arg(qt_error_string(errno)));
            return std::nullopt;
        }
        noteDirectoryOpenToOthers(resolved);
        return resolved;
    };
    const QFileInfo info(path);
    if (info.isDir())
        return usable(path);
    if (info.exists()) {
        noteUnusable(path, QStringLiteral("it is not a folder"));
        return std::nullopt;
    }
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent)) {
        noteUnusable(path, QStringLiteral("its parent folder cannot be created"));
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        // The umask can only remove bits; this makes sure the owner keeps all three.
        ::chmod(native.constData(), 0700);
        return usable(path);
    }
    const int error = errno;
    // Another process may have created it in between.
    if (error == EEXIST && QFileInfo(path).isDir())
        return usable(path);
    noteUnusable(path, QStringLiteral("it cannot be created (%1)").arg(qt_error_string(error)));
    return std::nullopt;
}

bool prepareOwnerOnlyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Created with 0600 the umask cannot widen; an existing file is opened as it is.
    const int fd =
        ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kOwnerOnlyFile);
    if (fd < 0)
        return false;
    tightenOpenFile(fd);
    ::close(fd);
    tightenExistingFile(native + "-wal");
    tightenExistingFile(native + "-shm");
    return true;
}

} // namespace kivo::platform
