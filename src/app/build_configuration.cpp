/*
 * Turns entries of an information dictionary into typed values, and deciphers its sealed text
 * entries. BuildConfiguration::value looks the key up, requires a JSON string, and hands the text
 * to the fromText specialization for the requested type. The explicit instantiations further down
 * provide the five types the header promises. ConfigurationValueReader reads a QString through
 * that path, then runs it through EncryptionManager::decrypt with its key, and sends each failure
 * to one debug line. It never returns the sealed text. The file also maps environment names to
 * TargetEnvironment, and maps each environment to the dictionary key of its backend base.
 */
#include "build_configuration.h"

#include "gateway/encryption_manager.h"

#include <QLoggingCategory>

namespace kivo::Constants::APIConstants {

namespace {

// Whole-text conversions: a value with surrounding spaces is not the value.
std::optional<qint64> toInteger(const QString& text) {
    // Qt's conversion may accept surrounding whitespace, so the trimmed comparison rejects it: "
    // 42" parses, but differs from its trimmed form, and gives nothing.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && text.trimmed() == text ? std::optional(value) : std::nullopt;
}

std::optional<double> toReal(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Emptiness is tested explicitly here, beside the whitespace rule shared with toInteger.
    return ok && !text.isEmpty() && text.trimmed() == text ? std::optional(value) : std::nullopt;
}

// Only declared: asking for a type with no specialization below fails at build time rather than
// converting loosely.
template <class T> std::optional<T> fromText(const QString& text);

template <> std::optional<QString> fromText<QString>(const QString& text) {
    return text;
}
template <> std::optional<qint64> fromText<qint64>(const QString& text) {
    return toInteger(text);
}
template <> std::optional<double> fromText<double>(const QString& text) {
    return toReal(text);
}
template <> std::optional<bool> fromText<bool>(const QString& text) {
    // Exact, case-sensitive match, so "True", "1" or "yes" give nothing.
    if (text == QStringLiteral("true"))
        return true;
    if (text == QStringLiteral("false"))
        return false;
    return std::nullopt;
}
template <> std::optional<QUrl> fromText<QUrl>(const QString& text) {
    // StrictMode rejects malformed text. Relative URLs are not refused here; only well-formedness
    // is checked.
    const QUrl url(text, QUrl::StrictMode);
    return !text.isEmpty() && url.isValid() ? std::optional(url) : std::nullopt;
}

} // namespace

template <class T>
BuildConfiguration::Result<T> BuildConfiguration::value(const InformationDictionary& dictionary,
                                                        const QString& key) {
    // The order of checks fixes the error: an absent key is missingKey. A present non-string, such
    // as the JSON number 42 read as qint64, is invalidValue.
    const std::optional<QJsonValue> entry = dictionary.value(key);
    if (!entry)
        return Error::missingKey;
    if (!entry->isString())
        return Error::invalidValue;
    if (std::optional<T> converted = fromText<T>(entry->toString()))
        return std::move(*converted);
    return Error::invalidValue;
}

// The template body lives only in this file, so these instantiations are the only types callers
// can link against.
template BuildConfiguration::Result<QString> BuildConfiguration::value<QString>(const InformationDictionary&,
                                                                                const QString&);
template BuildConfiguration::Result<qint64> BuildConfiguration::value<qint64>(const InformationDictionary&,
                                                                              const QString&);
template BuildConfiguration::Result<double> BuildConfiguration::value<double>(const InformationDictionary&,
                                                                              const QString&);
template BuildConfiguration::Result<bool> BuildConfiguration::value<bool>(const InformationDictionary&,
                                                                          const QString&);
template BuildConfiguration::Result<QUrl> BuildConfiguration::value<QUrl>(const InformationDictionary&,
                                                                          const QString&);

QString localizedDescription(BuildConfiguration::Error error) {
    switch (error) {
    case BuildConfiguration::Error::missingKey:
        return QStringLiteral("The operation couldn’t be completed. (BuildConfiguration.Error.missingKey)");
    case BuildConfiguration::Error::invalidValue:
        return QStringLiteral("The operation couldn’t be completed. (BuildConfiguration.Error.invalidValue)");
    }
    // Reached only for a value outside the two enumerators.
    return QString();
}

} // namespace kivo::Constants::APIConstants

namespace kivo {

namespace {
Q_LOGGING_CATEGORY(lcConfiguration, "kivo.configuration")
}

using Constants::APIConstants::BuildConfiguration;

ConfigurationValueReader::ConfigurationValueReader(std::shared_ptr<const InformationDictionary> dictionary,
                                                   QString decipherKey, DebugSink debugSink)
    : m_dictionary(dictionary ? std::move(dictionary) : std::make_shared<const InformationDictionary>())
    , m_decipherKey(std::move(decipherKey))
    , m_debugSink(std::move(debugSink)) {}

std::optional<QString> ConfigurationValueReader::operator()(const QString& key) const {
    const auto debug = [this](const QString& line) {
        if (m_debugSink)
            m_debugSink(line);
        else
            qCDebug(lcConfiguration).noquote() << line;
    };
    const auto text = BuildConfiguration::value<QString>(*m_dictionary, key);
    if (!text.hasValue()) {
        debug(QStringLiteral("⚠️ Retreiving ") + key + QStringLiteral(" failed, error: ") +
              Constants::APIConstants::localizedDescription(text.error()));
        return std::nullopt;
    }
    // Both the key and the sealed text are converted to UTF-8 std::string for the decrypt call.
    const std::optional<std::string> plain =
        EncryptionManager::decrypt(m_decipherKey.toStdString(), text.value().toStdString());
    if (plain)
        return QString::fromStdString(*plain);
    // Reached when the entry exists as text but does not decipher under m_decipherKey.
    debug(QStringLiteral("⚠️ ") + key + QStringLiteral(" not found"));
    return std::nullopt;
}

// Case-sensitive, so "Development" gives nothing.
std::optional<TargetEnvironment> targetEnvironmentFromText(const QString& text) {
    if (text == QStringLiteral("development"))
        return TargetEnvironment::development;
    if (text == QStringLiteral("production"))
        return TargetEnvironment::production;
    return std::nullopt;
}

QString backendBaseKeyEntry(TargetEnvironment environment) {
    // Any environment other than development, production included, selects the non-debug key.
    return environment == TargetEnvironment::development ? InfoKey::backendBaseKeyDebug
                                                         : InfoKey::backendBaseKey;
}

} // namespace kivo
