#pragma once
// The platform's own record of whether the application may use the device position, and the question
// that decides it. The status lives in its own store, apart from the application's preferences: the
// application only ever learns it through the location service's authorization callback, as on a phone.

#include "location_service.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kivo::platform {

class DefaultsStore;

// Asks the user for when-in-use access. The answer may come at once or much later (a screen), exactly
// once per question.
class LocationPrompt {
public:
    virtual ~LocationPrompt() = default;
    virtual void askForWhenInUseAccess(std::function<void(bool granted)> answer) = 0;
};

// The launch setting that answers the question without a screen ("granted", "denied"), or leaves it to
// whoever listens to questionAsked() and calls answer() ("ask").
class SettingLocationPrompt final : public QObject, public LocationPrompt {
    Q_OBJECT
public:
    enum class Mode { granted, denied, ask };
    explicit SettingLocationPrompt(Mode mode, QObject* parent = nullptr);

    void askForWhenInUseAccess(std::function<void(bool granted)> answer) override;
    Mode mode() const { return m_mode; }
    bool hasOpenQuestion() const { return static_cast<bool>(m_pending); }
    // Answers the open question; does nothing when there is none.
    void answer(bool granted);

signals:
    void questionAsked();

private:
    Mode m_mode;
    std::function<void(bool)> m_pending;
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
    LocationAuthorization(std::shared_ptr<DefaultsStore> store, std::shared_ptr<LocationPrompt> prompt,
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
    std::shared_ptr<DefaultsStore> m_store;
    std::shared_ptr<LocationPrompt> m_prompt;
    LocationAuthorizationStatus m_memoryStatus = LocationAuthorizationStatus::notDetermined;
    bool m_questionOpen = false;
};

} // namespace kivo::platform
