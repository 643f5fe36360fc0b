/*
 * Converts analytics properties to and from QVariant. analyticsVariant wraps whichever alternative
 * the variant holds, and analyticsVariantMap does this for each entry of a properties map.
 * analyticsProperty maps a QVariant back by its meta type, widening every integer type to qint64.
 * analyticsDescription gives readable text for values that have no accepted kind.
 */
#include "analytics_property.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>

#include <limits>

namespace kivo {

QVariant analyticsVariant(const AnalyticsProperty& property) {
    return std::visit([](const auto& value) { return QVariant::fromValue(value); }, property);
}

QVariantMap analyticsVariantMap(const AnalyticsProperties& properties) {
    QVariantMap map;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        map.insert(it.key(), analyticsVariant(it.value()));
    return map;
}

std::optional<AnalyticsProperty> analyticsProperty(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return value.toLongLong();
    // Unsigned 64-bit values above the qint64 maximum are refused rather than wrapped; for
    // example, 2^63 gives nullopt, while 2^63-1 is kept.
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::Float:
        // toFloat returns a float, so the float alternative is chosen and the value is not widened
        // to double.
        return value.toFloat();
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // A QStringList comes back as a QVariantList of string variants, so its original type is
        // lost.
        return value.toList();
    case QMetaType::QUuid:
        return value.toUuid();
    default:
        return std::nullopt;
    }
}

QString analyticsDescription(const QVariant& value) {
    const int type = value.metaType().id();
    // Maps and hashes are described as compact JSON.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    }
    if (type == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray().toHex());
    // An invalid QVariant is excluded here and falls through to the QDebug form below.
    if (value.canConvert<QString>() && type != QMetaType::UnknownType)
        return value.toString();
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

} // namespace kivo
