#pragma once
// The translation operation and the string catalogue. An English text is its own translation key; the
// installed Qt translation catalogue of the chosen language answers it, and a text without an entry stays
// English. Provider texts (condition words, UV and air-quality categories) are translated only when they
// match a known key exactly.

#include <QString>
#include <QStringList>

#include <optional>

namespace kivo::present {

// The one translation context of every key, in C++ and in QML (qsTranslate("Kivo", key)).
inline constexpr const char* kTranslationContext = "Kivo";

// The translation of an English key in the current language; the key itself when there is none.
QString translate(const QString& key);
QString translate(const char* key);

// The key whose English text equals `text` exactly (case-sensitive, whole string), if any.
std::optional<QString> catalogueKey(const QString& text);

// A provider text as shown: its translation when the catalogue knows it, else unchanged.
QString translateProviderText(const QString& text);

// Every English key the application knows, in catalogue order.
const QStringList& catalogueKeys();

} // namespace kivo::present
