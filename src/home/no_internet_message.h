#pragma once
// Which offline notice the home screen shows and its text. Whether the notice shows at all is the home
// view model's business.

#include <QDateTime>
#include <QString>

#include <optional>

namespace kivo::home {

enum class NoInternetMessageType { launch, refresh };

struct NoInternetMessage {
    NoInternetMessageType type = NoInternetMessageType::launch;
    std::optional<QDateTime> timeOfLastUpdate;

    // The short notice; for a refresh with a time stamp, the long notice ending in the time ("HH:mm" in
    // the device zone) between double quotes.
    QString text() const;
    bool operator==(const NoInternetMessage&) const = default;
};

} // namespace kivo::home
