#include "vendor_id.h"

#include "data_directory.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcConstants, "kivo.Constants")

namespace kivo::platform {

namespace {

const QString kFileName = QStringLiteral("device-identifier");

std::mutex g_mutex;
QString g_directory; // the directory g_identifier was read from
QString g_identifier;

QString canonical(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The identifier held in the file, or nothing when it is missing or not a UUID.
std::optional<QString> readIdentifier(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(QString::fromLatin1(file.read(64)).trimmed());
    if (uuid.isNull())
        return std::nullopt;
    return canonical(uuid);
}

// Writes a fresh identifier next to `path` and links it into place, so a concurrent maker in another
// process either wins whole or finds ours whole; a damaged file is replaced.
std::optional<QString> makeIdentifier(const QString& directory, const QString& path) {
    const QString identifier = canonical(QUuid::createUuid());
    QTemporaryFile temporary(directory + QStringLiteral("/.device-identifier-XXXXXX"));
    if (!temporary.open())
        return std::nullopt;
    if (temporary.write(identifier.toLatin1() + '\n') < 0 || !temporary.flush() ||
        ::fsync(temporary.handle()) != 0)
        return std::nullopt;
    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (::link(from.constData(), to.constData()) == 0)
        return identifier;
    if (errno == EEXIST) {
        if (auto existing = readIdentifier(path))
            return existing;
        if (std::rename(from.constData(), to.constData()) == 0) {
            temporary.setAutoRemove(false);
            return identifier;
        }
    }
    return std::nullopt;
}

} // namespace

QString vendorID() {
    std::lock_guard lock(g_mutex);
    if (const std::optional<QString> directory = ensureDataDirectory()) {
        if (*directory == g_directory && !g_identifier.isEmpty())
            return g_identifier;
        const QString path = *directory + u'/' + kFileName;
        std::optional<QString> identifier = readIdentifier(path);
        if (!identifier)
            identifier = makeIdentifier(*directory, path);
        if (identifier) {
            g_directory = *directory;
            g_identifier = *identifier;
            return g_identifier;
        }
    }
    // Every request asks; one line says it all.
    static bool nilLogged = false;
    if (!std::exchange(nilLogged, true))
        qCInfo(lcConstants).noquote()
            << "vendorID:" << QStringLiteral("identifierForVendor was nil — Kivo-Idfv sent as empty string");
    return QString();
}

} // namespace kivo::platform
