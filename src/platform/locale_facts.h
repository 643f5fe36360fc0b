#pragma once
// What the system needs to know about the device's locale and zone. Production reads them from the
// system (QLocale, QTimeZone); tests and kivo-tool install fixed facts with setLocaleFacts().

#include <QString>

#include <optional>

namespace kivo::platform {

struct LocaleFacts {
    QString language;                 // ISO 639 code, e.g. "en", "zh", "pt"
    QString script;                   // ISO 15924 code, e.g. "Hans"; empty when the locale names none
    QString region;                   // ISO 3166 code, e.g. "US", "BR"; empty when the locale names none
    bool usesMetricSystem = true;     // false where temperatures are given in Fahrenheit (see below)
    bool usesTwelveHourClock = false; // the locale's short time format carries an AM/PM marker
    QString timeZoneId;               // IANA zone of the device, e.g. "Europe/Paris"
    QString calendar = QStringLiteral("gregorian");

    // "en_US", "zh_Hans_CN": the identifier the facts were made from.
    QString identifier() const;
    bool operator==(const LocaleFacts&) const = default;
};

// Whether people of a region (ISO 3166 code) give temperatures in Fahrenheit: the United States, the
// Bahamas, Belize, the Cayman Islands, Palau and Puerto Rico. The locale's measurement system cannot
// tell: Qt reports most of these as metric, and Liberia and Myanmar as US-system while they use Celsius.
bool regionUsesFahrenheit(const QString& region);

// Facts of a locale name such as "en_US" or "zh_Hans_CN", with the given zone.
LocaleFacts localeFactsFor(const QString& identifier, const QString& timeZoneId = QStringLiteral("UTC"));

// The system's facts.
LocaleFacts systemLocaleFacts();

// The facts in force: the installed ones, else the system's. Thread-safe.
LocaleFacts localeFacts();
void setLocaleFacts(std::optional<LocaleFacts> facts);
// What setLocaleFacts() installed, if anything.
std::optional<LocaleFacts> installedLocaleFacts();

// Installs facts for as long as it lives, then puts back whatever was installed before, however the scope
// is left (a failed test comparison returns early).
class ScopedLocaleFacts {
public:
    explicit ScopedLocaleFacts(std::optional<LocaleFacts> facts)
        : m_previous(installedLocaleFacts()) {
        setLocaleFacts(std::move(facts));
    }
    ~ScopedLocaleFacts() { setLocaleFacts(m_previous); }
    ScopedLocaleFacts(const ScopedLocaleFacts&) = delete;
    ScopedLocaleFacts& operator=(const ScopedLocaleFacts&) = delete;

private:
    std::optional<LocaleFacts> m_previous;
};

} // namespace kivo::platform
