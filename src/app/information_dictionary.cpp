/*
 * Loads the information dictionary from a JSON file, with a size cap, and answers lookups by key;
 * load reports each failure as one reason line and returns null.
 */
#include "information_dictionary.h"

#include <QFile>
#include <QJsonDocument>

namespace kivo {

namespace {
// The dictionary is a handful of short entries; a file far larger is not one.
constexpr qint64 kMaxInfoBytes = 1 << 20;
} // namespace

std::shared_ptr<const InformationDictionary> InformationDictionary::load(const QString& path,
                                                                         QString* error) {
    const auto fail = [&](const QString& reason) -> std::shared_ptr<const InformationDictionary> {
        if (error)
            *error = reason;
        return nullptr;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Reading one byte past the cap tells an oversized file apart: exactly 1 MiB passes, 1 MiB
    // plus one byte fails.
    const QByteArray bytes = file.read(kMaxInfoBytes + 1);
    if (bytes.size() > kMaxInfoBytes)
        return fail(QStringLiteral("%1 is too large to be an information dictionary").arg(path));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // An empty file is a parse error here; a JSON array parses but is refused.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("%1 does not hold a JSON object").arg(path));
    return std::make_shared<const InformationDictionary>(document.object());
}

std::optional<QJsonValue> InformationDictionary::value(const QString& key) const {
    const auto it = m_entries.constFind(key);
    // A key that exists with a JSON null value still gives a value, so absence and null stay
    // distinct.
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kivo
