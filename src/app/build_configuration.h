#pragma once
// Typed reads of the information dictionary, and the reader of its sealed entries.

#include "information_dictionary.h"

#include <QUrl>

#include <functional>
#include <variant>

namespace kivo::Constants::APIConstants {

struct BuildConfiguration {
    // In this order: the entry does not exist; it exists but is not text that converts to the type.
    enum class Error { missingKey, invalidValue };

    template <class T> class Result {
    public:
        Result(T value)
            : m_value(std::move(value)) {}
        Result(Error error)
            : m_value(error) {}
        bool hasValue() const { return std::holds_alternative<T>(m_value); }
        const T& value() const { return std::get<T>(m_value); }
        Error error() const { return std::get<Error>(m_value); }
        std::optional<T> toOptional() const { return hasValue() ? std::optional<T>(value()) : std::nullopt; }

    private:
        std::variant<T, Error> m_value;
    };

    // The entry as T, converted from its text as T is made from text: QString as it is; qint64 and double
    // from the whole text (no spaces); bool from "true" or "false"; QUrl from a non-empty, well-formed URL.
    template <class T> static Result<T> value(const InformationDictionary& dictionary, const QString& key);
};

// The text a debug line gives for an error.
QString localizedDescription(BuildConfiguration::Error error);

} // namespace kivo::Constants::APIConstants

namespace kivo {

// The decipher key of the sealed entries as built in; the "--config-key-file" setting replaces it.
inline constexpr auto kDefaultConfigurationKey =
    "D3A97F10C4E2B85A6F0D91C7E3B4A28F5C6D07E19A2B3F48C5D6E7A0B1F29384";

// Reads and deciphers one sealed entry; every entry is read again at every call (nothing is cached), so
// it may be called from any thread. A missing, non-text or undecipherable entry gives nothing — never
// the sealed text — and writes one debug line:
//   "⚠️ Retreiving KEY failed, error: DESCRIPTION"   the entry is missing or not text
//   "⚠️ KEY not found"                               it does not decipher under the key
// Debug lines go to the logging category "kivo.configuration" at debug level, unless a sink is given.
class ConfigurationValueReader {
public:
    using DebugSink = std::function<void(const QString& line)>;

    ConfigurationValueReader(std::shared_ptr<const InformationDictionary> dictionary, QString decipherKey,
                             DebugSink debugSink = {});

    std::optional<QString> operator()(const QString& key) const;
    const InformationDictionary& dictionary() const { return *m_dictionary; }

private:
    std::shared_ptr<const InformationDictionary> m_dictionary;
    QString m_decipherKey;
    DebugSink m_debugSink;
};

// The models library's target environment; its first case is the development environment.
enum class TargetEnvironment { development, production };
// "development" or "production"; nothing for any other text.
std::optional<TargetEnvironment> targetEnvironmentFromText(const QString& text);
// "KivoBackendBaseKeyDebug" for development, "KivoBackendBaseKey" otherwise.
QString backendBaseKeyEntry(TargetEnvironment environment);

} // namespace kivo
