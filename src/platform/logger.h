#pragma once
// The maker's shared logger, as a local stand-in: a line is a file name (source file without folder and
// extension), a method name, a message and a level. The production logger writes through the Qt logging
// category "kivo.<file>", so the usual filter rules (QT_LOGGING_RULES) apply and the default handler
// puts the line on stderr.

#include <QString>

#include <mutex>
#include <vector>

namespace kivo::platform {

// Callers use the first level unless they have a reason not to.
enum class LogLevel { info, debug, warning, error };

struct LogLine {
    QString file;
    QString method;
    QString message;
    LogLevel level = LogLevel::info;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

class Logger {
public:
    virtual ~Logger() = default;
    // Safe from any thread; nothing is returned and nothing fails.
    virtual void log(const QString& file, const QString& method, const QString& message,
                     LogLevel level = LogLevel::info) = 0;
};

class QtLogger final : public Logger {
public:
    void log(const QString& file, const QString& method, const QString& message, LogLevel level) override;
};

// Keeps every line in memory, in order: for tests and scripted drivers that check what was logged.
class RecordingLogger final : public Logger {
public:
    void log(const QString& file, const QString& method, const QString& message, LogLevel level) override;
    std::vector<LogLine> lines() const;
    // Lines whose message contains `text`.
    std::vector<LogLine> linesContaining(const QString& text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

} // namespace kivo::platform
