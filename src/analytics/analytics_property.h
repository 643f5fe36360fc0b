#pragma once
// The values the analytics module accepts for event parameters and user properties.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>
#include <variant>

namespace kivo {

// Text, integer, double, float, Boolean, date, array, UUID. An array holds values of any kind.
using AnalyticsProperty = std::variant<QString, qint64, double, float, bool, QDateTime, QVariantList, QUuid>;
using AnalyticsProperties = QMap<QString, AnalyticsProperty>;

QVariant analyticsVariant(const AnalyticsProperty& property);
QVariantMap analyticsVariantMap(const AnalyticsProperties& properties);

// The property a value holds, or nothing when it is of no accepted kind (a map, bytes, an unsigned
// 64-bit number beyond the signed range, …).
std::optional<AnalyticsProperty> analyticsProperty(const QVariant& value);

// A value's text as the platform describes it, for values of no accepted kind.
QString analyticsDescription(const QVariant& value);

} // namespace kivo
