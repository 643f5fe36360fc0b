#include "locale_facts.h"

#include <QLocale>
#include <QTimeZone>

#include <mutex>

namespace kivo::platform {

namespace {
std::mutex g_mutex;
std::optional<LocaleFacts> g_installed;

LocaleFacts factsOf(const QLocale& locale, const QString& timeZoneId) {
    LocaleFacts facts;
    facts.language = QLocale::languageToCode(locale.language());
    // Only a script the locale names explicitly ("zh-Hant-TW"), not the language's implied one.
    if (locale.bcp47Name().count(u'-') >= 2)
        facts.script = QLocale::scriptToCode(locale.script());
    if (locale.territory() != QLocale::AnyTerritory)
        facts.region = QLocale::territoryToCode(locale.territory());
    // The default of every unit preference follows the temperature unit the region's people use. Asking
    // how the locale writes 0 °C would misjudge German-style locales, which write "0 °C" with a space.
    facts.usesMetricSystem = !regionUsesFahrenheit(facts.region);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    facts.usesTwelveHourClock = shortTime.contains(u'a', Qt::CaseInsensitive);
    facts.timeZoneId = timeZoneId;
    return facts;
}
} // namespace

bool regionUsesFahrenheit(const QString& region) {
    static const QStringList regions{QStringLiteral("US"), QStringLiteral("BS"), QStringLiteral("BZ"),
                                     QStringLiteral("KY"), QStringLiteral("PW"), QStringLiteral("PR")};
    return regions.contains(region);
}

QString LocaleFacts::identifier() const {
    QString id = language;
    if (!script.isEmpty())
        id += u'_' + script;
    if (!region.isEmpty())
        id += u'_' + region;
    return id;
}

LocaleFacts localeFactsFor(const QString& identifier, const QString& timeZoneId) {
    LocaleFacts facts = factsOf(QLocale(identifier), timeZoneId);
    // Keep the script only when the identifier names one ("zh_Hans_CN"), as the system locale would.
    const QStringList parts = identifier.split(u'_');
    facts.script = parts.size() == 3 ? parts[1] : QString();
    return facts;
}

LocaleFacts systemLocaleFacts() {
    return factsOf(QLocale::system(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
}

LocaleFacts localeFacts() {
    {
        std::lock_guard lock(g_mutex);
        if (g_installed)
            return *g_installed;
    }
    return systemLocaleFacts();
}

void setLocaleFacts(std::optional<LocaleFacts> facts) {
    std::lock_guard lock(g_mutex);
    g_installed = std::move(facts);
}

std::optional<LocaleFacts> installedLocaleFacts() {
    std::lock_guard lock(g_mutex);
    return g_installed;
}

} // namespace kivo::platform
