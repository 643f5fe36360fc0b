#pragma once
// The analytics service's client library, as a local stand-in: every call that would reach the service
// is appended as one JSON line to a log file ("analytics.jsonl" in the data directory unless another
// file is set), and only while collection is enabled. Collection is off until the user's consent turns
// it on. Whatever collection says, every call is also announced through sent(), so a driver can list
// what the application sent.
//
// A line: {"kind": "event"|"userProperty"|"defaultParameters"|"userId", "name": …, "parameters": {…},
// "value": …, "time": "2026-12-13T20:49:16.123Z"}; "parameters" is left out when no map was given (an
// empty map stays {}), "value" is null when a property or the user identifier is cleared.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <optional>

namespace kivo::platform {

struct AnalyticsRecord {
    enum class Kind { event, userProperty, defaultParameters, userId };
    Kind kind = Kind::event;
    QString name;                          // event or property name; empty for the others
    std::optional<QVariantMap> parameters; // event and default parameters
    std::optional<QString> value;          // property text or user identifier; nothing clears
    QDateTime time;
};

// The JSON line of a record, without its line break. Texts, numbers, Booleans and lists are written as
// JSON values; dates as ISO 8601 UTC texts with milliseconds; UUIDs in upper-case canonical form;
// non-finite numbers and any other value as their text.
QByteArray encodeAnalyticsRecord(const AnalyticsRecord& record);

// Every line of a log that holds a JSON object, in order; nothing for a missing file.
QList<QJsonObject> readAnalyticsLog(const QString& filePath);

class AnalyticsClient final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static inline const QString kLogFileName = QStringLiteral("analytics.jsonl");

    // An empty path means "analytics.jsonl" in the data directory at the time of each write; an empty
    // clock means the system clock.
    explicit AnalyticsClient(QString logFilePath = {}, Clock clock = {}, QObject* parent = nullptr);

    // The process-wide client, created on first use, never released.
    static AnalyticsClient& shared();

    void setLogFile(const QString& filePath);
    QString logFile() const;
    void setClock(Clock clock);
    void setAnalyticsCollectionEnabled(bool enabled);
    bool isAnalyticsCollectionEnabled() const;

    // Safe from any thread.
    void logEvent(const QString& name, const std::optional<QVariantMap>& parameters);
    void setDefaultEventParameters(const std::optional<QVariantMap>& parameters);
    void setUserProperty(const std::optional<QString>& value, const QString& name);
    void setUserId(const std::optional<QString>& userId);

signals:
    // Every call, collected or not, on the caller's thread.
    void sent(const kivo::platform::AnalyticsRecord& record);

private:
    void record(AnalyticsRecord record);

    mutable std::mutex m_mutex;
    QString m_logFilePath;
    Clock m_clock;
    bool m_collectionEnabled = false;
    bool m_reportedWriteFailure = false;
};

} // namespace kivo::platform

Q_DECLARE_METATYPE(kivo::platform::AnalyticsRecord)
