#pragma once
// The platform's typed key-value defaults store: the standard store of the application and the
// suite-named stores of the caches. Values keep their kind; storing nothing removes the key.
// Implementations are safe to use from any thread, and a committed write survives a crash of the process.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace kivo::platform {

// Boolean, integer, double, text, data: reading a key as another kind is the caller's "wrong type".
using DefaultsValue = std::variant<bool, qint64, double, QString, QByteArray>;

// The stored value when it is there and of kind T; nullptr when the key is missing or holds another kind.
template <class T> const T* valueAs(const std::optional<DefaultsValue>& value) {
    return value ? std::get_if<T>(&*value) : nullptr;
}
// The pointer would outlive a temporary value: keep the value in a variable first.
template <class T> const T* valueAs(const std::optional<DefaultsValue>&& value) = delete;

// Reads are answered from memory, so a list model may read a preference for every row it draws.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<DefaultsValue> object(const QString& key) const = 0;
    // True once the value is kept. False when it could not be written (a full disk, a file gone
    // read-only): the store then still holds, and reads back, what it held before.
    virtual bool set(const std::optional<DefaultsValue>& value, const QString& key) = 0;

signals:
    // The value under `key` is now different: set, removed, or written through another connection to the
    // same file. Emitted on the thread that saw the change; receivers elsewhere get it queued.
    void changed(const QString& key);
};

} // namespace kivo::platform
