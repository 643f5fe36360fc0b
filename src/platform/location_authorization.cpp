/*
 * Keeps the location authorization status, either in a DefaultsStore under one key or in memory
 * when there is no store, and runs the when-in-use question through a SettingLocationPrompt.
 * requestWhenInUse() marks a question open and asks the prompt. The prompt's answered() reaches
 * onAnswered(), which turns a grant into authorizedWhenInUse and a refusal into denied. It does so
 * through setStatus(), the one place that writes the status and emits changed(). Status names
 * convert to and from text through one shared table.
 */
#include "location_authorization.h"

#include "defaults_store.h"

#include <array>
#include <limits>
#include <utility>

namespace kivo::platform {

namespace {

// The one key the status is stored under; the store receives the enum's int value as a qint64.
const QString kStatusKey = QStringLiteral("authorizationStatus");

// Pairs each named status with its text; parsing and naming search the same table, so the two stay
// inverse for the named values.
struct StatusName {
    LocationAuthorizationStatus status;
    const char* name;
};
constexpr std::array<StatusName, 6> kStatusNames{{
    {LocationAuthorizationStatus::notDetermined, "notDetermined"},
    {LocationAuthorizationStatus::restricted, "restricted"},
    {LocationAuthorizationStatus::denied, "denied"},
    {LocationAuthorizationStatus::authorizedWhenInUse, "authorizedWhenInUse"},
    {LocationAuthorizationStatus::authorizedAlways, "authorizedAlways"},
    {LocationAuthorizationStatus::other, "other"},
}};

} // namespace

SettingLocationPrompt::SettingLocationPrompt(Mode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode) {}

void SettingLocationPrompt::ask() {
    switch (m_mode) {
    case Mode::granted:
        emit answered(true);
        return;
    case Mode::denied:
        emit answered(false);
        return;
    case Mode::ask:
        // A newer question takes the place of an unanswered one: one answer serves both.
        m_questionOpen = true;
        emit questionAsked();
        return;
    }
}

// Only an open question takes an answer. A second answer, or any answer in granted or denied mode
// (which never open a question), is dropped.
void SettingLocationPrompt::answer(bool granted) {
    if (!m_questionOpen)
        return;
    m_questionOpen = false;
    emit answered(granted);
}

std::optional<SettingLocationPrompt::Mode> parseLocationPromptMode(const QString& text) {
    if (text == QLatin1String("granted"))
        return SettingLocationPrompt::Mode::granted;
    if (text == QLatin1String("denied"))
        return SettingLocationPrompt::Mode::denied;
    if (text == QLatin1String("ask"))
        return SettingLocationPrompt::Mode::ask;
    return std::nullopt;
}

std::optional<LocationAuthorizationStatus> parseLocationAuthorizationStatus(const QString& text) {
    for (const StatusName& entry : kStatusNames) {
        if (text == QLatin1String(entry.name))
            return entry.status;
    }
    return std::nullopt;
}

QString locationAuthorizationStatusName(LocationAuthorizationStatus status) {
    for (const StatusName& entry : kStatusNames) {
        if (entry.status == status)
            return QString::fromLatin1(entry.name);
    }
    // Unnamed values come back as their number; for example, a status of 7 reads "7".
    return QString::number(static_cast<int>(status));
}

LocationAuthorization::LocationAuthorization(std::shared_ptr<DefaultsStore> store,
                                             std::shared_ptr<SettingLocationPrompt> prompt, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_prompt(std::move(prompt)) {
    // The prompt may answer after this object is gone (a screen closing late): the connection ends
    // with it.
    if (m_prompt)
        connect(m_prompt.get(), &SettingLocationPrompt::answered, this, &LocationAuthorization::onAnswered);
}

QString LocationAuthorization::storeFileName() {
    return QStringLiteral("location-authorization.sqlite");
}

LocationAuthorizationStatus LocationAuthorization::status() const {
    // Without a store, the status is only what setStatus() last left in memory.
    if (!m_store)
        return m_memoryStatus;
    const std::optional<DefaultsValue> value = m_store->object(kStatusKey);
    const qint64* raw = valueAs<qint64>(value);
    // A missing or non-integer value, or one outside int range such as 2^40, reads as
    // notDetermined. Any in-range number, named or not, passes through as a status.
    if (!raw || *raw < std::numeric_limits<int>::min() || *raw > std::numeric_limits<int>::max())
        return LocationAuthorizationStatus::notDetermined;
    return static_cast<LocationAuthorizationStatus>(static_cast<int>(*raw));
}

void LocationAuthorization::setStatus(LocationAuthorizationStatus status) {
    // Comparing first keeps a no-op from writing the store or firing changed().
    if (status == this->status())
        return;
    // A status the store could not keep is not taken: the stored one still holds.
    if (m_store && !m_store->set(DefaultsValue(static_cast<qint64>(status)), kStatusKey))
        return;
    if (!m_store)
        m_memoryStatus = status;
    emit changed();
}

void LocationAuthorization::requestWhenInUse() {
    // A decided status, an open question or a missing prompt each make the request a no-op.
    if (status() != LocationAuthorizationStatus::notDetermined || m_questionOpen || !m_prompt)
        return;
    // Set before ask(): in granted or denied mode the prompt answers inside that call, and
    // onAnswered() would drop an answer arriving while this flag is still false.
    m_questionOpen = true;
    m_prompt->ask();
}

void LocationAuthorization::onAnswered(bool granted) {
    // The prompt may serve other askers; answers to questions this object did not ask are ignored.
    if (!m_questionOpen)
        return;
    m_questionOpen = false;
    // A status decided elsewhere while the question was open stands.
    if (status() == LocationAuthorizationStatus::notDetermined)
        setStatus(granted ? LocationAuthorizationStatus::authorizedWhenInUse
                          : LocationAuthorizationStatus::denied);
}

} // namespace kivo::platform
