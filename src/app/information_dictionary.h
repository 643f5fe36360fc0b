#pragma once
// The application's information dictionary: a JSON object compiled into the program as the resource
// ":/Info.json" (resources/Info.json), or a deployment's own file given by the "--info" setting. Most
// entries are sealed (kivo-tool seal) and are read through ConfigurationValueReader.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

namespace kivo {

inline const QString kBuiltInInfoPath = QStringLiteral(":/Info.json");

// The entry names.
namespace InfoKey {
inline const QString pushServiceId = QStringLiteral("KIVOPushServiceID");
inline const QString attributionToken = QStringLiteral("KIVOAttributionToken");
inline const QString attributionEventToken = QStringLiteral("KIVOAttributionEventToken");
inline const QString backendBaseKeyDebug = QStringLiteral("KivoBackendBaseKeyDebug");
inline const QString backendBaseKey = QStringLiteral("KivoBackendBaseKey");
inline const QString appId = QStringLiteral("KIVOAppID");
inline const QString analyticsServerBaseUrl = QStringLiteral("KIVOAppsAnalyticsServerBaseURL");
inline const QString displayName = QStringLiteral("CFBundleDisplayName");     // plain
inline const QString bundleIdentifier = QStringLiteral("CFBundleIdentifier"); // plain
} // namespace InfoKey

class InformationDictionary {
public:
    explicit InformationDictionary(QJsonObject entries = {})
        : m_entries(std::move(entries)) {}

    // The dictionary in a JSON file (the built-in resource by default); nothing when the file cannot be
    // read or does not hold a JSON object, with the reason in `error`.
    static std::shared_ptr<const InformationDictionary> load(const QString& path = kBuiltInInfoPath,
                                                             QString* error = nullptr);

    // The entry, or nothing when it does not exist.
    std::optional<QJsonValue> value(const QString& key) const;

private:
    QJsonObject m_entries;
};

} // namespace kivo
