/*
 * Parses and prints screen names: fromName accepts "settings:location" and hands everything else
 * to fromLinkName, which matches the three fixed names, then the "daily:" and "hourly:" prefixes,
 * whose tails sheetIndex checks. name() writes the same grammar back, so a parsed name prints as
 * it was written except for leading zeros ("daily:007" prints as "daily:7").
 */
#include "screen.h"

namespace kivo {

namespace {

// A day or hour: one to three digits.
std::optional<int> sheetIndex(QStringView digits) {
    // The length cap keeps the value at 999 or less; the loop then rejects anything but ASCII
    // digits, so signs or spaces never reach toInt.
    if (digits.isEmpty() || digits.size() > 3)
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return digits.toInt();
}

} // namespace

Screen::Screen(Kind kind, int index)
    : m_kind(kind)
    , m_index(kind == Daily || kind == Hourly ? index : 0) {}

std::optional<Screen> Screen::fromLinkName(const QString& name) {
    if (name == u"search")
        return Screen(Search);
    if (name == u"settings")
        return Screen(Settings);
    if (name == u"units")
        return Screen(Units);
    for (const auto& [prefix, kind] : {std::pair{u"daily:", Daily}, std::pair{u"hourly:", Hourly}}) {
        const QStringView p(prefix);
        if (name.startsWith(p)) {
            if (const auto index = sheetIndex(QStringView(name).mid(p.size())))
                return Screen(kind, *index);
            // A matched prefix with a bad tail, such as "daily:" or "daily:1234", ends the search
            // with nothing rather than trying the other prefix.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Screen> Screen::fromName(const QString& name) {
    if (name == u"settings:location")
        return Screen(LocationSetting);
    return fromLinkName(name);
}

QString Screen::name() const {
    switch (m_kind) {
    case Search:
        return QStringLiteral("search");
    case Settings:
        return QStringLiteral("settings");
    case Units:
        return QStringLiteral("units");
    case Daily:
        return QStringLiteral("daily:%1").arg(m_index);
    case Hourly:
        return QStringLiteral("hourly:%1").arg(m_index);
    case LocationSetting:
        return QStringLiteral("settings:location");
    }
    return {};
}

} // namespace kivo
