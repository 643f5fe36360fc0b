#pragma once
// Times as the documents carry them, and the wall clock of one place: its time zone when this system
// knows it, else a fixed offset.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>

namespace kivo::gatewaysim {

// The wall-clock time of an instant at a UTC offset, with that offset, as every document carries its
// times: 2026-06-20T14:00:00+05:30.
std::string offsetTimeText(std::int64_t unixSeconds, int offsetSeconds);
// "yyyy-MM-dd'T'HH:mm:ss.SSSZ" in UTC, e.g. 2026-12-13T14:10:00.000+0000.
std::string expiryText(std::int64_t unixMs);
// The whole-hour offset of the sun's time at a longitude: the stand-in for a zone this system does not know.
int solarOffset(double longitude);

// Local wall-clock times of one place. A public forecast writes every time of an answer with the one
// offset valid when it answered, not the offset valid at each time, so across a daylight-saving change
// its times are read at the answer's offset; they are written, and days are laid out, by the zone's rules
// when this system knows the zone, else at that same offset.
class LocalClock {
public:
    LocalClock() = default;
    LocalClock(const QByteArray& zoneId, int answerOffset);

    int offsetAt(std::int64_t unixSeconds) const;
    // "2026-06-20T14:00" (the answer's local form) to seconds since 1970.
    std::optional<std::int64_t> parse(const QString& local) const;
    // When the place's clocks read `hour`:00 on `date`; an hour a change skips reads as the first one
    // after it.
    std::optional<std::int64_t> at(const QDate& date, int hour) const;
    std::optional<std::int64_t> midnight(const QDate& date) const { return at(date, 0); }
    QDate dateOf(std::int64_t unixSeconds) const;
    // 2026-06-20T14:00:00+05:30, as every document carries its times.
    std::string text(std::int64_t unixSeconds) const;

private:
    QTimeZone m_zone{0};
    int m_answerOffset = 0;
};

} // namespace kivo::gatewaysim
