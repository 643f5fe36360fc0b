/*
 * Assembles the location stack: a prompt from the permission setting, an authorization over the
 * given store, a position source from the position or NMEA setting, and a service over both.
 * setUpLocation() checks permission, then position, then the NMEA file. At the first problem it
 * returns a one-line error and no stack. scriptedLocation() builds the same stack around a
 * ScriptedPositionSource and writes a start status.
 */
#include "location_setup.h"

#include "defaults_store.h"

#include <QProcessEnvironment>

namespace kivo::platform {

namespace {

// The authorization connects to the prompt in its constructor, and the service connects to the
// authorization and source in its own. Each part must therefore exist before the next is built.
// The stack holds shared owners of all four.
LocationStack assemble(std::shared_ptr<SettingLocationPrompt> prompt, std::shared_ptr<DefaultsStore> store,
                       std::shared_ptr<PositionSource> source) {
    LocationStack stack;
    stack.prompt = std::move(prompt);
    stack.authorization = std::make_shared<LocationAuthorization>(std::move(store), stack.prompt);
    stack.source = std::move(source);
    stack.service = std::make_shared<LocationService>(stack.authorization, stack.source);
    return stack;
}

} // namespace

LocationSetup setUpLocation(const LocationSettings& settings,
                            std::shared_ptr<DefaultsStore> authorizationStore,
                            std::shared_ptr<Scheduler> scheduler) {
    LocationSetup setup;
    // Without a permission setting, the question is left to whoever listens to the prompt.
    SettingLocationPrompt::Mode mode = SettingLocationPrompt::Mode::ask;
    if (settings.permission) {
        const std::optional<SettingLocationPrompt::Mode> parsed =
            parseLocationPromptMode(*settings.permission);
        if (!parsed) {
            setup.error = QStringLiteral("location permission must be granted, denied or ask");
            return setup;
        }
        mode = *parsed;
    }

    PositionSourceSettings sourceSettings;
    std::optional<QString> position = settings.position;
    bool fromEnvironment = false;
    // An explicit position setting wins over the environment variable. A variable that is present
    // counts as given even when empty, and an empty value then fails to parse.
    if (!position) {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (environment.contains(kPositionEnvironmentVariable)) {
            position = environment.value(kPositionEnvironmentVariable);
            fromEnvironment = true;
        }
    }
    if (position) {
        sourceSettings.fixedPosition = parseCoordinatePair(*position);
        if (!sourceSettings.fixedPosition) {
            // The text itself stays out of the message: it may be a real position.
            setup.error =
                fromEnvironment
                    ? QStringLiteral("%1 must be LAT,LON in degrees").arg(kPositionEnvironmentVariable)
                    : QStringLiteral("position must be LAT,LON in degrees");
            return setup;
        }
    }
    // A fixed position is chosen before the NMEA file, so a named file is not opened at all when a
    // position is given.
    sourceSettings.nmeaFile = settings.nmeaFile;

    std::unique_ptr<PositionSource> source = createPositionSource(sourceSettings, std::move(scheduler));
    // Only an unreadable NMEA file yields a null source; the message then names the file.
    if (!source) {
        setup.error =
            QStringLiteral("cannot read the NMEA file %1").arg(settings.nmeaFile.value_or(QString()));
        return setup;
    }
    // The unique source becomes shared here so that the stack and the service can both hold it.
    setup.stack = assemble(std::make_shared<SettingLocationPrompt>(mode), std::move(authorizationStore),
                           std::shared_ptr<PositionSource>(std::move(source)));
    return setup;
}

LocationStack scriptedLocation(LocationAuthorizationStatus startStatus,
                               SettingLocationPrompt::Mode promptMode,
                               std::shared_ptr<DefaultsStore> authorizationStore) {
    LocationStack stack = assemble(std::make_shared<SettingLocationPrompt>(promptMode),
                                   std::move(authorizationStore), std::make_shared<ScriptedPositionSource>());
    // Before any delegate exists, so the status is heard only through the start report.
    stack.authorization->setStatus(startStatus);
    return stack;
}

} // namespace kivo::platform
