/*
 * QtLogger sends each line through a Qt logging category named after its file, made once per file
 * name and kept for the life of the process. RecordingLogger keeps every line in a vector under a
 * mutex and hands back copies, whole or filtered by message text.
 */
#include "logger.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <map>
#include <memory>

namespace kivo::platform {

namespace {

// One category per file name, made on first use and kept for the process: QLoggingCategory keeps the
// name pointer it was given, so the name's bytes live beside it.
struct NamedCategory {
    QByteArray name;
    std::unique_ptr<QLoggingCategory> category;
};

QLoggingCategory& categoryFor(const QString& file) {
    static std::mutex mutex;
    static std::map<QString, NamedCategory> categories;
    std::lock_guard lock(mutex);
    auto it = categories.find(file);
    if (it == categories.end()) {
        NamedCategory entry;
        // An empty file name maps to "kivo.app", so a call without a file still gets a named
        // category; "player" becomes "kivo.player".
        entry.name = "kivo." + (file.isEmpty() ? QByteArray("app") : file.toUtf8());
        entry.category = std::make_unique<QLoggingCategory>(entry.name.constData());
        it = categories.emplace(file, std::move(entry)).first;
    }
    return *it->second.category;
}

} // namespace

void QtLogger::log(const QString& file, const QString& method, const QString& message, LogLevel level) {
    const QLoggingCategory& category = categoryFor(file);
    // The method name leads the message, as in "start: ready"; noquote stops Qt from wrapping the
    // text in quotes.
    const QString line = method + QStringLiteral(": ") + message;
    switch (level) {
    case LogLevel::info:
        qCInfo(category).noquote() << line;
        break;
    case LogLevel::debug:
        qCDebug(category).noquote() << line;
        break;
    case LogLevel::warning:
        qCWarning(category).noquote() << line;
        break;
    case LogLevel::error:
        qCCritical(category).noquote() << line;
        break;
    }
}

void RecordingLogger::log(const QString& file, const QString& method, const QString& message,
                          LogLevel level) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back({file, method, message, level});
}

std::vector<LogLine> RecordingLogger::lines() const {
    std::lock_guard lock(m_mutex);
    // The copy is taken under the lock, so later log calls do not change what the caller holds.
    return m_lines;
}

std::vector<LogLine> RecordingLogger::linesContaining(const QString& text) const {
    std::lock_guard lock(m_mutex);
    std::vector<LogLine> found;
    for (const LogLine& line : m_lines) {
        if (line.message.contains(text))
            found.push_back(line);
    }
    return found;
}

void RecordingLogger::clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace kivo::platform
