/*
 * Implements the cache interface by passing keys straight to a platform defaults store, adding
 * only the request-time key, which is kept in a double as seconds since 1970.
 */
#include "user_defaults.h"

#include "platform/sqlite_defaults_store.h"

#include <cmath>

namespace kivo {

namespace {
const QString kMostRecentlyRequestedOn = QStringLiteral("mostRecentlyRequestedOn");
} // namespace

QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

UserDefaults::UserDefaults(std::shared_ptr<platform::DefaultsStore> store)
    : m_store(std::move(store)) {}

std::shared_ptr<UserDefaults> UserDefaults::suite(const QString& suiteName,
                                                  const std::optional<QString>& dataDirectory) {
    // The suites are caches: anything a power loss takes back is fetched again.
    std::shared_ptr<platform::DefaultsStore> store =
        platform::openSuiteDefaults(suiteName, platform::StoreSync::normal, dataDirectory);
    // A store that cannot be opened gives nullptr rather than a store in memory.
    return store ? std::make_shared<UserDefaults>(std::move(store)) : nullptr;
}

std::optional<DefaultsValue> UserDefaults::object(const QString& key) const {
    return m_store->object(key);
}

void UserDefaults::set(const std::optional<DefaultsValue>& value, const QString& key) {
    m_store->set(value, key);
}

QDateTime UserDefaults::mostRecentlyRequestedOn() const {
    const std::optional<DefaultsValue> value = m_store->object(kMostRecentlyRequestedOn);
    // A number of either kind counts; a NaN or an instant outside the calendar does not.
    double seconds = 0;
    if (const auto* real = platform::valueAs<double>(value))
        seconds = *real;
    else if (const auto* integer = platform::valueAs<qint64>(value))
        seconds = double(*integer);
    else
        return distantPast();
    const double ms = seconds * 1000.0;
    // The negated test also rejects NaN and infinities, whose comparisons are false, and the bound
    // stays inside the range where a double holds whole milliseconds exactly.
    if (!(ms > -9.0e15 && ms < 9.0e15))
        return distantPast();
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(std::llround(ms), Qt::UTC);
    return date.isValid() ? date : distantPast();
}

void UserDefaults::setMostRecentlyRequestedOn(const QDateTime& value) {
    // Dividing milliseconds by 1000 keeps the fraction: 1500 ms is stored as 1.5, and llround
    // reads it back as 1500 ms.
    m_store->set(DefaultsValue(double(value.toMSecsSinceEpoch()) / 1000.0), kMostRecentlyRequestedOn);
}

} // namespace kivo
