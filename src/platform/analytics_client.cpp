/*
 * Turns analytics calls into one compact JSON line per record and appends it to a log file while
 * collection is enabled. Every record is also emitted through sent, whether or not it was written.
 * The four public calls build an AnalyticsRecord and pass it to record(). record() stamps the time
 * from the injected clock, or the current UTC time, and resolves the log path: the set path, else
 * a file in the data directory, created on demand. All of this happens under the one mutex that
 * also guards the path, clock, enable flag and failure flag. readAnalyticsLog reads such a file
 * back. A failed append is warned about once, until setLogFile is called again.
 */
#include "analytics_client.h"

#include "data_directory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::platform {

namespace {

Q_LOGGING_CATEGORY(lcAnalytics, "kivo.analytics")

QJsonValue jsonValue(const QVariant& value);

// JSON has no NaN or infinity, so non-finite numbers are written as their QString::number text
// instead of a number.
QJsonValue jsonNumber(double number) {
    if (std::isfinite(number))
        return QJsonValue(number);
    return QJsonValue(QString::number(number));
}

// Chooses the JSON form by the stored type. Integers up to 64 bits become numbers, date-times
// become UTC ISO text with milliseconds, UUIDs become upper-case text without braces, and lists
// and maps are converted recursively. Every other type, ULongLong included, falls back to
// toString().
QJsonValue jsonValue(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return jsonNumber(value.toDouble());
    case QMetaType::Float:
        return jsonNumber(static_cast<double>(value.toFloat()));
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QUuid:
        return value.toUuid().toString(QUuid::WithoutBraces).toUpper();
    case QMetaType::QVariantList:
    // A QStringList goes through toList() as well, so it comes out as a JSON array of strings.
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(jsonValue(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), jsonValue(it.value()));
        return object;
    }
    default:
        return value.toString();
    }
}

QString kindName(AnalyticsRecord::Kind kind) {
    switch (kind) {
    case AnalyticsRecord::Kind::event:
        return QStringLiteral("event");
    case AnalyticsRecord::Kind::userProperty:
        return QStringLiteral("userProperty");
    case AnalyticsRecord::Kind::defaultParameters:
        return QStringLiteral("defaultParameters");
    case AnalyticsRecord::Kind::userId:
        return QStringLiteral("userId");
    }
    // Reached only for a value outside the four enumerators, which gives an empty kind text.
    return {};
}

// One write() of the whole line to a file opened for appending, so lines from several processes never
// interleave; the file is readable by its owner only, like every file of the data directory.
bool appendLine(const QString& filePath, const QByteArray& line) {
    const QByteArray path = QFile::encodeName(filePath);
    // In a folder another user can write, the log's name could be a link to a file of ours or a pipe
    // nobody reads: only a regular file reached directly is appended to, and opening never waits.
    const int fd =
        ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    // The 0600 mode applies only when open creates the file; an existing file keeps its mode.
    // O_NOFOLLOW makes open fail when the last path component is a symbolic link, and in that case
    // false is answered.
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // write may take only part of the line, so the loop resumes at the first unwritten byte. EINTR
    // retries. Any other error, including EAGAIN from the non-blocking open, stops with false.
    qsizetype written = 0;
    bool ok = true;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, static_cast<size_t>(line.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        written += n;
    }
    // close runs after a failed write too, and a failing close also makes the append count as
    // failed.
    return ::close(fd) == 0 && ok;
}

} // namespace

// Keys depend on the kind. name is written only for event and userProperty, and value only for
// userProperty and userId, as null when absent. parameters is written whenever present; kind and
// time always. For example, setUserId(nullopt) yields {"kind":"userId","time":"…","value":null}.
QByteArray encodeAnalyticsRecord(const AnalyticsRecord& record) {
    QJsonObject object;
    object.insert(QStringLiteral("kind"), kindName(record.kind));
    if (record.kind == AnalyticsRecord::Kind::event || record.kind == AnalyticsRecord::Kind::userProperty)
        object.insert(QStringLiteral("name"), record.name);
    if (record.parameters)
        object.insert(QStringLiteral("parameters"), jsonValue(QVariant(*record.parameters)));
    if (record.kind == AnalyticsRecord::Kind::userProperty || record.kind == AnalyticsRecord::Kind::userId)
        object.insert(QStringLiteral("value"), record.value ? QJsonValue(*record.value) : QJsonValue());
    object.insert(QStringLiteral("time"), record.time.toUTC().toString(Qt::ISODateWithMs));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A file that cannot be opened gives an empty list. The empty piece after the final newline, and
// every line that is not a JSON object, are skipped.
QList<QJsonObject> readAnalyticsLog(const QString& filePath) {
    QList<QJsonObject> records;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            records.append(document.object());
    }
    return records;
}

AnalyticsClient::AnalyticsClient(QString logFilePath, Clock clock, QObject* parent)
    : QObject(parent)
    , m_logFilePath(std::move(logFilePath))
    , m_clock(std::move(clock)) {
    // Registration lets AnalyticsRecord be carried by sent across queued connections.
    qRegisterMetaType<AnalyticsRecord>();
}

AnalyticsClient& AnalyticsClient::shared() {
    // Created on first use, thread-safely as a function-local static, and never deleted, so it
    // outlives every caller.
    static AnalyticsClient* const instance = new AnalyticsClient();
    return *instance;
}

void AnalyticsClient::setLogFile(const QString& filePath) {
    std::lock_guard lock(m_mutex);
    m_logFilePath = filePath;
    m_reportedWriteFailure = false;
}

QString AnalyticsClient::logFile() const {
    std::lock_guard lock(m_mutex);
    // An empty set path means the default file in the data directory. Unlike record(), this getter
    // does not create the directory.
    return m_logFilePath.isEmpty() ? QDir(dataDirectoryPath()).filePath(kLogFileName) : m_logFilePath;
}

void AnalyticsClient::setClock(Clock clock) {
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

void AnalyticsClient::setAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_collectionEnabled = enabled;
}

bool AnalyticsClient::isAnalyticsCollectionEnabled() const {
    std::lock_guard lock(m_mutex);
    return m_collectionEnabled;
}

void AnalyticsClient::logEvent(const QString& name, const std::optional<QVariantMap>& parameters) {
    record({AnalyticsRecord::Kind::event, name, parameters, std::nullopt, {}});
}

void AnalyticsClient::setDefaultEventParameters(const std::optional<QVariantMap>& parameters) {
    record({AnalyticsRecord::Kind::defaultParameters, {}, parameters, std::nullopt, {}});
}

void AnalyticsClient::setUserProperty(const std::optional<QString>& value, const QString& name) {
    record({AnalyticsRecord::Kind::userProperty, name, std::nullopt, value, {}});
}

void AnalyticsClient::setUserId(const std::optional<QString>& userId) {
    record({AnalyticsRecord::Kind::userId, {}, std::nullopt, userId, {}});
}

void AnalyticsClient::record(AnalyticsRecord record) {
    {
        std::lock_guard lock(m_mutex);
        // The time is stamped even while collection is off, so every emitted record carries one.
        record.time = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
        if (m_collectionEnabled) {
            QString path = m_logFilePath;
            if (path.isEmpty()) {
                const std::optional<QString> directory = ensureDataDirectory();
                path = directory ? QDir(*directory).filePath(kLogFileName) : QString();
            }
            // An empty path, left when the data directory cannot be ensured, counts as a failed
            // write.
            const bool written = !path.isEmpty() && appendLine(path, encodeAnalyticsRecord(record) + '\n');
            if (!written && !m_reportedWriteFailure) {
                m_reportedWriteFailure = true;
                qCWarning(lcAnalytics) << "cannot append to the analytics log" << path;
            }
        }
    }
    // Emitted after the lock is released, so a directly connected slot can call the client's
    // locking methods without waiting on the mutex held here.
    emit sent(record);
}

} // namespace kivo::platform
