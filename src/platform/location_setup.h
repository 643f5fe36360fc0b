#pragma once
// Puts the platform side of device location together from launch settings: which position source,
// how the access question is answered, where the platform keeps its authorization status. Used by the
// app's composition root and by drivers that script positions.

#include "location_authorization.h"
#include "location_service.h"
#include "location_sources.h"
#include "scheduler.h"

#include <QString>

#include <memory>
#include <optional>

namespace kivo::platform {

class DefaultsStore;

// The parts, kept together so a driver can reach each one.
struct LocationStack {
    std::shared_ptr<SettingLocationPrompt> prompt;
    std::shared_ptr<LocationAuthorization> authorization;
    std::shared_ptr<PositionSource> source;
    std::shared_ptr<LocationService> service;
};

struct LocationSettings {
    std::optional<QString> position; // "LAT,LON" (--position); KIVO_POSITION when absent
    std::optional<QString> nmeaFile; // --nmea FILE
    std::optional<QString>
        permission; // "granted", "denied" or "ask" (--location-permission); ask when absent
};

struct LocationSetup {
    std::optional<LocationStack> stack;
    QString error; // a one-line reason when stack is empty
};

// The environment variable read when no position setting is given.
inline const QString kPositionEnvironmentVariable = QStringLiteral("KIVO_POSITION");

// Fails, with the reason, on a position that is not "LAT,LON", an unreadable NMEA file or an unknown
// permission answer; nothing in the reason repeats the position itself. authorizationStore keeps the
// platform's status (the file LocationAuthorization::storeFileName() of the data directory in the app);
// null keeps it in memory.
LocationSetup setUpLocation(const LocationSettings& settings,
                            std::shared_ptr<DefaultsStore> authorizationStore,
                            std::shared_ptr<Scheduler> scheduler = nullptr);

// A scripted stack: positions come only from the driver (the source is a ScriptedPositionSource), the
// platform status starts at `startStatus`, and the question is answered by `promptMode`.
LocationStack scriptedLocation(LocationAuthorizationStatus startStatus,
                               SettingLocationPrompt::Mode promptMode = SettingLocationPrompt::Mode::ask,
                               std::shared_ptr<DefaultsStore> authorizationStore = nullptr);

} // namespace kivo::platform
