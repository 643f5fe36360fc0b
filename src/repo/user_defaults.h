#pragma once
// The narrow key-value interface of the repositories' own cache stores, and its one implementation over
// a platform defaults store.

#include "model/json.h"
#include "platform/defaults_store.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace kivo {

using DefaultsValue = platform::DefaultsValue;

// The instant every freshness test fails against: 0001-01-01T00:00:00Z.
QDateTime distantPast();

class UserDefaultsProtocol {
public:
    virtual ~UserDefaultsProtocol() = default;
    virtual std::optional<DefaultsValue> object(const QString& key) const = 0;
    // Storing nothing removes the key.
    virtual void set(const std::optional<DefaultsValue>& value, const QString& key) = 0;
    // "mostRecentlyRequestedOn": seconds since 1970 as a double; anything else reads as distantPast().
    virtual QDateTime mostRecentlyRequestedOn() const = 0;
    virtual void setMostRecentlyRequestedOn(const QDateTime& value) = 0;
};

class UserDefaults final : public UserDefaultsProtocol {
public:
    explicit UserDefaults(std::shared_ptr<platform::DefaultsStore> store);

    // The suite-named store of the data directory (`dataDirectory`, else the process's), synced as a cache
    // (StoreSync::normal), or nullptr when it cannot be opened (the caller then runs without a cache).
    static std::shared_ptr<UserDefaults> suite(const QString& suiteName,
                                               const std::optional<QString>& dataDirectory = std::nullopt);

    std::optional<DefaultsValue> object(const QString& key) const override;
    void set(const std::optional<DefaultsValue>& value, const QString& key) override;
    QDateTime mostRecentlyRequestedOn() const override;
    void setMostRecentlyRequestedOn(const QDateTime& value) override;

private:
    std::shared_ptr<platform::DefaultsStore> m_store;
};

// The record kept as JSON text under `key` of a cache; nothing when the cache, the key or a decodable
// text is missing.
template <class T> std::optional<T> storedRecord(const UserDefaultsProtocol* cache, const QString& key) {
    if (!cache)
        return std::nullopt;
    const std::optional<DefaultsValue> value = cache->object(key);
    const QString* text = platform::valueAs<QString>(value);
    if (!text)
        return std::nullopt;
    return decodeJson<T>(text->toStdString()).toOptional();
}

} // namespace kivo
