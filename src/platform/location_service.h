#pragma once
// The platform's location service as the application sees it: an authorization status the platform
// keeps, a prompt for when-in-use access, single position fixes, monitoring of significant changes, and
// one delegate that hears about all of it. The position itself comes from a PositionSource (Qt
// Positioning, a fixed position, an NMEA replay or a script) and the access state from a
// LocationAuthorization, so every combination behaves the same way towards the delegate.
//
// The service speaks through its signals, and only while it has a delegate: the one receiver that made
// itself the delegate, as on the phone platform. Every signal is posted to the service's thread and
// emitted later, never inside the call that caused it, as the phone platform delivers its callbacks; a
// script driving the service therefore lets the event loop run before it looks at the outcome.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace kivo::platform {

class LocationAuthorization;
class PositionSource;

// The platform's raw authorization states. A value outside the named ones (a state a newer platform
// might add) is kept and reported as it is; `other` is one such value for drivers and tests.
enum class LocationAuthorizationStatus : int {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
    other = 99,
};

// Degrees; sources hand out valid, finite coordinates only.
struct GeoCoordinate {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const GeoCoordinate&, const GeoCoordinate&) = default;
};

enum class LocationError {
    unavailable, // no position service, or it refused
    timedOut,    // a single fix got no answer in time
    denied,      // the application has no access to the position
    unknown,
};

// The platform's desired-accuracy constant for "within a kilometre", in metres.
inline constexpr double kLocationAccuracyKilometer = 1000.0;

class LocationService final : public QObject {
    Q_OBJECT
public:
    LocationService(std::shared_ptr<LocationAuthorization> authorization,
                    std::shared_ptr<PositionSource> source, QObject* parent = nullptr);
    ~LocationService() override;

    // The first delegate ever set hears the current authorization status once, as the platform reports
    // it when its location manager gets a delegate. Setting the same or another delegate later reports
    // nothing. Held weakly: a destroyed delegate leaves the service without one. The delegate listens to
    // the signals below; other receivers should ignore them while they are not the delegate.
    void setDelegate(QObject* delegate);
    QObject* delegate() const { return m_delegate; }

    LocationAuthorizationStatus authorizationStatus() const;
    // Shows the access question when the status is not determined; the answer arrives as an
    // authorization change. Does nothing in any other state or while a question is open.
    void requestWhenInUseAuthorization();

    // One fix: the delegate hears either a location list or a failure (denied without access).
    void requestLocation();
    // From now on the delegate hears of every significant move; never stopped.
    void startMonitoringSignificantLocationChanges();

    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double metres);

    // What has been asked of the service, for drivers and tests.
    int locationRequestCount() const { return m_locationRequests; }
    int authorizationRequestCount() const { return m_authorizationRequests; }
    bool isMonitoringSignificantChanges() const { return m_monitoring; }

signals:
    void authorizationChanged();
    // Oldest first; the list may be empty.
    void locationsUpdated(const QList<kivo::platform::GeoCoordinate>& locations);
    void failed(kivo::platform::LocationError error);

private:
    // As on the platform, positions reach the application only while it has access.
    bool hasAccess() const;
    // Emits later, when a delegate is still set by then.
    void post(std::function<void()> emitSignal);

    std::shared_ptr<LocationAuthorization> m_authorization;
    std::shared_ptr<PositionSource> m_source;
    QPointer<QObject> m_delegate;
    bool m_reportedStartStatus = false;
    bool m_monitoring = false;
    double m_desiredAccuracy = 0; // the platform default: best available
    int m_locationRequests = 0;
    int m_authorizationRequests = 0;
};

} // namespace kivo::platform
