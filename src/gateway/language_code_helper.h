#pragma once
// The language the weather requests ask the provider to answer in, from the device locale.

#include "platform/locale_facts.h"

#include <QString>

namespace kivo {

class LanguageCodeDataSourceable {
public:
    virtual ~LanguageCodeDataSourceable() = default;
    virtual QString languageCode() const = 0;
};

class LanguageCodeHelper final : public LanguageCodeDataSourceable {
public:
    // For the locale in force (platform::localeFacts()).
    QString languageCode() const override;
    // "en_GB" → "en-GB", "zh_Hant_TW" → "zh-Hant", "fr_FR" → "fr", an unknown language → "en".
    static QString languageCode(const platform::LocaleFacts& locale);
};

} // namespace kivo
