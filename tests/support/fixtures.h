#pragma once
// Reading fixture documents in tests.

#include "model/json.h"

#include <QFile>
#include <QTest>

namespace kivo::test {

template <class T> T loadFixture(const char* name) {
    QFile file(QStringLiteral(KIVO_FIXTURES "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open fixture %s", name);
    const QByteArray bytes = file.readAll();
    auto result = decodeJson<T>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!result)
        qFatal("fixture %s does not decode: %s", name, result.error().message().c_str());
    return std::move(result).value();
}

// A record as the canonical JSON text its encoder writes: comparing two of these compares every field,
// and a failed comparison shows where they differ.
template <class T> QString canonicalJson(const T& record) {
    return QString::fromStdString(encodeJson(record));
}
// An hourly entry is no document of its own: it is encoded as the only hour of a forecast.
inline QString canonicalJson(const Hourly& hour) {
    HourlyItemForecast document;
    document.forecast.hourly.push_back(hour);
    return canonicalJson(document);
}

} // namespace kivo::test
