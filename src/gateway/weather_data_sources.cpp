#include "weather_data_sources.h"

#include <charconv>

namespace kivo {

QString coordinateText(double degrees) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, degrees);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

} // namespace kivo
