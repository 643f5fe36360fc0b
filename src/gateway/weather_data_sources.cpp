/*
 * Makes the coordinate texts sent to the gateway: a double's shortest round-trip decimal, and a
 * text rounded to hundredths then rewritten that way.
 */
#include "weather_data_sources.h"

#include <charconv>
#include <cmath>

namespace kivo {

QString coordinateText(double degrees) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, degrees);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QString coarseCoordinateText(const QString& degrees) {
    bool ok = false;
    const double value = degrees.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return degrees;
    // 37.7749 scales to 3777.49, rounds to 3777 and becomes 37.77.
    const double rounded = std::round(value * 100) / 100;
    // -0.001 rounds to -0, which would be sent as "-0".
    return coordinateText(rounded == 0 ? 0.0 : rounded);
}

} // namespace kivo
