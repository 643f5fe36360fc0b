#include "data_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace kivo::platform {

namespace {
std::mutex g_mutex;
std::optional<QString> g_override;
} // namespace

QString dataDirectoryPath() {
    {
        std::lock_guard lock(g_mutex);
        if (g_override && !g_override->isEmpty())
            return *g_override;
    }
    const QString fromEnvironment = qEnvironmentVariable("KIVO_DATA_DIR");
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
    if (QFileInfo(path).isDir())
        return path;
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        // The umask can only remove bits; this makes sure the owner keeps all three.
        ::chmod(native.constData(), 0700);
        return path;
    }
    // Another process may have created it in between.
    if (errno == EEXIST && QFileInfo(path).isDir())
        return path;
    return std::nullopt;
}

} // namespace kivo::platform
