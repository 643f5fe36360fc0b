/*
 * Maps the device locale's language, script and region to the language code the weather provider
 * is asked to answer in. Any language missing from the fixed list falls back to English. The
 * instance method reads the locale in force and defers to the static one.
 */
#include "language_code_helper.h"

#include <array>

namespace kivo {
namespace {

// The languages the provider answers in.
constexpr std::array<const char*, 31> kLanguages = {
    "ar", "ca", "zh", "hr", "cs", "da", "nl", "en", "fr", "de", "el", "he", "hi", "hu", "id", "it",
    "ja", "ko", "ms", "nb", "pl", "pt", "ro", "ru", "sk", "es", "sv", "th", "tr", "uk", "vi",
};

} // namespace

QString LanguageCodeHelper::languageCode() const {
    return languageCode(platform::localeFacts());
}

QString LanguageCodeHelper::languageCode(const platform::LocaleFacts& locale) {
    const QString& language = locale.language;
    if (language.isEmpty())
        return QStringLiteral("en");
    const bool known = std::any_of(kLanguages.begin(), kLanguages.end(),
                                   [&](const char* code) { return language == QLatin1String(code); });
    // An empty language and any language outside the list both give "en".
    if (!known)
        return QStringLiteral("en");
    // Chinese is always split by script: "Hant" gives "zh-Hant", and any other script, none
    // included, gives "zh-Hans".
    if (language == QLatin1String("zh"))
        return locale.script == QLatin1String("Hant") ? QStringLiteral("zh-Hant") : QStringLiteral("zh-Hans");
    // English keeps its region only for GB, AU and CA. For example, region "AU" gives "en-AU",
    // while "US" gives plain "en".
    if (language == QLatin1String("en")) {
        for (const char* region : {"GB", "AU", "CA"})
            if (locale.region == QLatin1String(region))
                return QStringLiteral("en-") + locale.region;
        return QStringLiteral("en");
    }
    if (language == QLatin1String("es"))
        return locale.region == QLatin1String("419") ? QStringLiteral("es-419") : QStringLiteral("es");
    if (language == QLatin1String("pt")) {
        if (locale.region == QLatin1String("PT") || locale.region == QLatin1String("BR"))
            return QStringLiteral("pt-") + locale.region;
        return QStringLiteral("pt");
    }
    // Every other listed language goes out bare, with no region or script.
    return language;
}

} // namespace kivo
