#pragma once
// The platform's own record of whether the application may use the device position, and the question
// that decides it. The status lives in its own store, apart from the application's preferences: the
// application only ever learns it through the location service's authorization callback, as on a phone.

#include "location_service.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kivo::platform {

class DefaultsStore;

// Asks the user for when-in-use access, the way the launch setting says: "granted" and "denied" answer
// at once, inside ask(); "ask" leaves the question to whoever listens to questionAsked() and calls
// answer(), which may be much later (a screen). Every question gets exactly one answered(), and one
// asker (the authorization) at a time listens to it.
class SettingLocationPrompt final : public QObject {
    Q_OBJECT
public:
    enum class Mode { granted, denied, ask };
    explicit SettingLocationPrompt(Mode mode, QObject* parent = nullptr);

    void ask();
    Mode mode() const { return m_mode; }
    bool hasOpenQuestion() const { return m_questionOpen; }
    // Answers the open question; does nothing when there is none.
    void answer(bool granted);

signals:
    void questionAsked();
    void answered(bool granted);

private:
    Mode m_mode;
    bool m_questionOpen = false;
};

// "granted", "denied" or "ask", exactly; nothing for any other text.
std::optional<SettingLocationPrompt::Mode> parseLocationPromptMode(const QString& text);

// The status names drivers use: "notDetermined", "restricted", "denied", "authorizedWhenInUse",
// "authorizedAlways", "other"; nothing for any other text.
std::optional<LocationAuthorizationStatus> parseLocationAuthorizationStatus(const QString& text);
QString locationAuthorizationStatusName(LocationAuthorizationStatus status);

class LocationAuthorization final : public QObject {
    Q_OBJECT
public:
    // The store keeps the status across launches; without one it lives in memory. Without a prompt a
    // question is never answered.
    LocationAuthorization(std::shared_ptr<DefaultsStore> store, std::shared_ptr<SettingLocationPrompt> prompt,
                          QObject* parent = nullptr);

    // notDetermined until something was decided.
    LocationAuthorizationStatus status() const;
    // The platform's (or a driver's) change of the status; changed() only when it differs and the store
    // kept it (a status that could not be written is not taken).
    void setStatus(LocationAuthorizationStatus status);
    // Asks the prompt when the status is not determined and no question is open; a grant becomes
    // authorizedWhenInUse, a refusal denied.
    void requestWhenInUse();
    bool hasOpenQuestion() const { return m_questionOpen; }

    // The file of the platform's status inside the data directory.
    static QString storeFileName();

signals:
    void changed();

private:
    void onAnswered(bool granted);

    std::shared_ptr<DefaultsStore> m_store;
    std::shared_ptr<SettingLocationPrompt> m_prompt;
    LocationAuthorizationStatus m_memoryStatus = LocationAuthorizationStatus::notDetermined;
    bool m_questionOpen = false;
};

} // namespace kivo::platform
