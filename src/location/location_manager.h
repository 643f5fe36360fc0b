#pragma once
// One coarse position of the device at a time, for the current-location page, and the location
// permission state kept in the preferences. Sits between the platform location service and the home
// view model (its delegate), filters repeated fixes and falls back to the saved places once when no
// position can be had.

#include "current_location_data_sourceable.h"
#include "model/preferences.h"
#include "platform/location_service.h"

#include <QDataStream>
#include <QList>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>

namespace kivo {

class LocationManagerProtocol {
public:
    virtual ~LocationManagerProtocol() = default;
    virtual CurrentLocationDataSourceable* delegate() const = 0;
    // The delegate hears the manager's news until another one is set; `lifetime`, when given, is the
    // QObject the delegate lives and dies with: once it is destroyed the delegate hears nothing and
    // delegate() is null.
    virtual void setDelegate(CurrentLocationDataSourceable* delegate, QObject* lifetime) = 0;
    // A delegate that is a QObject (the home view model) is held weakly through itself.
    template <class Delegate> void setDelegate(Delegate* delegate) {
        if constexpr (std::is_base_of_v<QObject, Delegate>)
            setDelegate(static_cast<CurrentLocationDataSourceable*>(delegate),
                        static_cast<QObject*>(delegate));
        else
            setDelegate(static_cast<CurrentLocationDataSourceable*>(delegate), nullptr);
    }
    void setDelegate(std::nullptr_t) { setDelegate(nullptr, nullptr); }
    // The stored status is authorizedWhenInUse or authorizedAlways.
    virtual bool isAuthorized() const = 0;
    // One fix, when access is granted and none is outstanding; the answer reaches the delegate.
    virtual void requestCurrentLocation() = 0;
    // When the platform status is not determined, access is not granted and a platform service exists:
    // ask the platform for when-in-use access (coarse accuracy). Otherwise nothing.
    virtual void requestLocationAuthorizationIfNeeded() = 0;
};

// The status travels in signals, whose type information wants stream operators; Qt's generic ones for
// enumerations know no 64-bit `long`, so it streams as its raw qint64.
inline QDataStream& operator<<(QDataStream& stream, LocationAccessStatus status) {
    return stream << static_cast<qint64>(status);
}
inline QDataStream& operator>>(QDataStream& stream, LocationAccessStatus& status) {
    qint64 raw = 0;
    stream >> raw;
    status = static_cast<LocationAccessStatus>(raw);
    return stream;
}

// The platform's status as stored in the preferences; authorized is never produced.
LocationAccessStatus locationAccessStatus(platform::LocationAuthorizationStatus status);

// What it learns it announces through its signals, on its own thread (the main thread); the delegate
// is connected to them.
class LocationManager final : public QObject, public LocationManagerProtocol {
    Q_OBJECT
public:
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
    };

    // storage must not be null; manager may be (then nothing that needs it happens). Lives on the
    // thread that creates it, the main thread.
    LocationManager(std::shared_ptr<KeyValueStorageProtocol> storage,
                    std::shared_ptr<platform::LocationService> manager, QObject* parent = nullptr);
    ~LocationManager() override;

    CurrentLocationDataSourceable* delegate() const override;
    using LocationManagerProtocol::setDelegate;
    void setDelegate(CurrentLocationDataSourceable* delegate, QObject* lifetime) override;
    bool isAuthorized() const override;
    // Safe from any thread: the work moves to this object's thread, and nothing happens when the
    // object is gone by then.
    void requestCurrentLocation() override;
    void requestLocationAuthorizationIfNeeded() override;

    // State for drivers and tests.
    bool isWaitingForLocationFix() const { return m_isWaitingForLocationFix; }
    bool didDeliverCurrentLocation() const { return m_didDeliverCurrentLocation; }
    std::optional<Coordinate> previousLocation() const { return m_previousLocation; }
    platform::LocationService* platformManager() const { return m_manager.get(); }

signals:
    // The platform's access state changed (also once at start); the preference is already written.
    void locationAccessDidChange(kivo::LocationAccessStatus status);
    // A position, in degrees, that differs from the last one delivered.
    void locationDidUpdate(double latitude, double longitude);
    // No position could be had although access is granted: the saved places stand in. At most once.
    void savedLocationsNeeded();

private:
    // What the platform service tells its delegate.
    void onAuthorizationChanged();
    void onLocationsUpdated(const QList<platform::GeoCoordinate>& locations);
    void onFailed(platform::LocationError error);
    bool isServiceDelegate() const;
    void applyNoPositionRule();
    void attachToManager();

    CurrentLocationDataSourceable* m_delegate = nullptr;
    QPointer<QObject> m_delegateLifetime;
    bool m_delegateHasLifetime = false;
    QList<QMetaObject::Connection> m_delegateConnections;
    std::optional<Coordinate> m_previousLocation;
    std::shared_ptr<KeyValueStorageProtocol> m_storage;
    std::shared_ptr<platform::LocationService> m_manager;
    bool m_isWaitingForLocationFix = false;
    bool m_didDeliverCurrentLocation = false;
};

} // namespace kivo
