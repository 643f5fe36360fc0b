/*
 * Serves the unit screen's four rows from a key-value preference store: each row's title, symbol,
 * two option texts and the index of the stored option. Until setPreferences gives a store,
 * selected reads 0 for every row and select refuses every choice. select validates the row and
 * option, writes through write, and records the outcome in saveFailed; a refused write
 * re-announces selectionChanged so pickers reread the stored values. The store's changed signal,
 * filtered to unit keys, also re-announces selectionChanged, so a change made elsewhere reaches
 * the pickers.
 */
#include "unit_settings.h"

#include "present/language.h"

namespace kivo::screens {

// Walks the text one code point at a time, joining a surrogate pair into one value so that a
// character outside the basic plane is tested and cased as a single unit; for example "km" becomes
// "Km" and "mb" becomes "Mb".
QString capitalizedWords(const QString& text) {
    // A word is a run of letters, digits and combining marks; anything else ends it.
    QString out;
    out.reserve(text.size());
    bool atWordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate in the last position has no partner to join, so it is taken alone as
        // its own value.
        const char32_t code = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                  : char32_t(text.at(i).unicode());
        // A lone surrogate value does not require surrogates, so it advances by one unit and the
        // loop cannot step past the end.
        const qsizetype length = QChar::requiresSurrogates(code) ? 2 : 1;
        const QString ch = text.mid(i, length);
        if (QChar::isLetterOrNumber(code) || QChar::isMark(code)) {
            // Upper-casing a string can change its length, which is why out is only reserved and
            // appended to rather than sized up front.
            out += atWordStart ? ch.toUpper() : ch.toLower();
            atWordStart = false;
        } else {
            out += ch;
            atWordStart = true;
        }
        i += length;
    }
    return out;
}

UnitSettings::UnitSettings(QObject* parent)
    : QObject(parent) {}

// Returning on the same pointer keeps one connection per store and avoids announcing a change that
// did not happen.
void UnitSettings::setPreferences(KeyValueStorageProtocol* preferences) {
    if (preferences == m_preferences)
        return;
    // The old store's connection is dropped first, so its later changes no longer reach this
    // object.
    disconnect(m_connection);
    m_preferences = preferences;
    if (preferences)
        m_connection =
            connect(preferences, &KeyValueStorageProtocol::changed, this, [this](const QString& key) {
                // Keys that are not unit preferences are ignored, so unrelated settings do not
                // make the rows reread.
                if (isUnitPreference(key))
                    emit selectionChanged();
            });
    emit preferencesChanged();
    // Announced even when the store is cleared, so the rows fall back to selected's 0 instead of
    // showing the old store's choices.
    emit selectionChanged();
}

QString UnitSettings::title(int row) const {
    // An int outside 0..3 matches no case and falls through to the empty result, as in symbol and
    // options.
    switch (Row(row)) {
    case Row::windSpeed:
        return present::translate("Wind Speed");
    case Row::temperature:
        return present::translate("Temperature");
    case Row::pressure:
        return present::translate("Pressure");
    case Row::visibility:
        return present::translate("Visibility");
    }
    return {};
}

QString UnitSettings::symbol(int row) const {
    switch (Row(row)) {
    case Row::windSpeed:
        return QStringLiteral("wind");
    case Row::temperature:
        return QStringLiteral("thermometer.medium");
    case Row::pressure:
        return QStringLiteral("gauge");
    case Row::visibility:
        return QStringLiteral("eye");
    }
    return {};
}

QStringList UnitSettings::options(int row) const {
    // The translated pattern's "%@" placeholder is replaced by the capitalized unit, so "km"
    // becomes "Km/h" when the translation keeps the pattern as written.
    const auto perHour = [](const char* unit) {
        return present::translate("%@/h").replace(QStringLiteral("%@"),
                                                  capitalizedWords(QString::fromUtf8(unit)));
    };
    switch (Row(row)) {
    case Row::windSpeed:
        // Each list's order matches selected: index 0 is the first case, index 1 the second.
        return {perHour("km"), perHour("mi")};
    case Row::temperature:
        // U+00BA, the masculine ordinal sign, as the unit texts are written.
        return {capitalizedWords(QStringLiteral("\u00BAC")), capitalizedWords(QStringLiteral("\u00BAF"))};
    case Row::pressure:
        return {capitalizedWords(QStringLiteral("mb")), capitalizedWords(QStringLiteral("hPa"))};
    case Row::visibility:
        return {capitalizedWords(QStringLiteral("km")), capitalizedWords(QStringLiteral("mi"))};
    }
    return {};
}

int UnitSettings::selected(int row) const {
    if (!m_preferences)
        return 0;
    switch (Row(row)) {
    case Row::windSpeed:
        // Only the first case gives 0; every other stored value reads as 1.
        return m_preferences->windSpeedUnit() == SpeedUnit::kilometers ? 0 : 1;
    case Row::temperature:
        return m_preferences->temperatureUnit() == TempUnit::centigrades ? 0 : 1;
    case Row::pressure:
        return m_preferences->pressureUnit() == QuantityUnit::milibar ? 0 : 1;
    case Row::visibility:
        return m_preferences->visibilityUnit() == SpeedUnit::kilometers ? 0 : 1;
    }
    return 0;
}

QList<int> UnitSettings::selections() const {
    QList<int> rows;
    // One entry per row in row order, so index 0 of the list is wind speed and index 3 visibility.
    for (int row = 0; row < rowCount(); ++row)
        rows.append(selected(row));
    return rows;
}

// Dereferences m_preferences without a check; select is the caller and has already refused a
// missing store.
bool UnitSettings::write(Row row, bool first) {
    switch (row) {
    case Row::windSpeed:
        return m_preferences->setWindSpeedUnit(first ? SpeedUnit::kilometers : SpeedUnit::miles);
    case Row::temperature:
        return m_preferences->setTemperatureUnit(first ? TempUnit::centigrades : TempUnit::fahrenheit);
    case Row::pressure:
        return m_preferences->setPressureUnit(first ? QuantityUnit::milibar : QuantityUnit::hectopascal);
    case Row::visibility:
        return m_preferences->setVisibilityUnit(first ? SpeedUnit::kilometers : SpeedUnit::miles);
    }
    return false;
}

bool UnitSettings::select(int row, int option) {
    // Invalid input returns false without touching saveFailed; for example select(4, 0) or
    // select(0, 2) leaves an earlier failure flag as it was.
    if (!m_preferences || (option != 0 && option != 1) || row < 0 || row >= rowCount())
        return false;
    const bool saved = write(Row(row), option == 0);
    // Set before the re-announcement, so a listener that reacts to selectionChanged already sees
    // the failure flag.
    setSaveFailed(!saved);
    if (!saved) {
        // The picker already shows the option the user took; published again, it returns to the stored one.
        emit selectionChanged();
    }
    return saved;
}

void UnitSettings::clearSaveFailure() {
    setSaveFailed(false);
}

void UnitSettings::setSaveFailed(bool failed) {
    // Announced only on a real change, so repeated successes or repeated failures emit nothing
    // further.
    if (failed == m_saveFailed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged();
}

} // namespace kivo::screens
