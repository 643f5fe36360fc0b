#pragma once
// The platform's typed key-value defaults store: the standard store of the application and the
// suite-named stores of the caches. Values keep their kind; storing nothing removes the key.
// Implementations are safe to use from any thread, and a committed write survives a crash.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace kivo::platform {

// Boolean, integer, double, text, data: reading a key as another kind is the caller's "wrong type".
using DefaultsValue = std::variant<bool, qint64, double, QString, QByteArray>;

class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;
    virtual std::optional<DefaultsValue> object(const QString& key) const = 0;
    virtual void set(const std::optional<DefaultsValue>& value, const QString& key) = 0;
};

} // namespace kivo::platform
