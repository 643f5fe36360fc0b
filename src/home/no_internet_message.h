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
    // The device is online but the weather service could not be reached: the notice names the service
    // rather than the internet connection.
    bool serviceUnreachable = false;

    // The short notice; for a refresh with a time stamp, the long notice ending in the time ("HH:mm" in
    // the device zone) between double quotes.
    QString text() const;
    // The notice's heading.
    QString title() const;
    // The symbol beside the heading: the Wi-Fi warning for the connection, a warning sign for the service.
    QString symbol() const;
    bool operator==(const NoInternetMessage&) const = default;
};

// The line a page shows under its conditions when its weather is more than an hour old: "Updated at
// 14:05" the same day, "Updated Dec 13, 14:05" before (device zone); empty when recent or unknown.
QString lastUpdatedText(const std::optional<QDateTime>& updatedAt, const QDateTime& now);

} // namespace kivo::home
