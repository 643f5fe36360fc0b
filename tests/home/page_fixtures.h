#pragma once
// The Lisbon snapshot and place the home-page tests read, the instant they are read at, and the degree
// sign the page adds to temperatures.

#include "support/fixtures.h"

#include <QDateTime>

namespace kivo::test {

inline const QDateTime kNow = QDateTime::fromString("2026-05-06T13:20:00Z", Qt::ISODate);
inline const QString deg = QStringLiteral(u"\u00B0");

inline WeatherData lisbon() {
    return loadFixture<WeatherData>("page_lisbon.json");
}
inline Location lisbonPlace() {
    return loadFixture<Location>("page_lisbon_location.json");
}

} // namespace kivo::test
