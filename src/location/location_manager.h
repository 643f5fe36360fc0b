#pragma once
// One coarse position of the device at a time, for the current-location page, and the location
// permission state kept in the preferences. Sits between the platform location service and the home
// view model (its delegate), filters repeated fixes and falls back to the saved places once when no
// position can be had.

#include "current_location_data_sourceable.h"
#include "model/preferences.h"
#include "platform/location_service.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace kivo {

class LocationManagerProtocol {
public:
    virtual ~LocationManagerProtocol() = default;
    virtual CurrentLocationDataSourceable* delegate() const = 0;
    virtual void setDelegate(CurrentLocationDataSourceable* delegate) = 0;
    // The stored status is authorizedWhenInUse or authorizedAlways.
    virtual bool isAuthorized() const = 0;
    // One fix, when access is granted and none is outstanding; the answer reaches the delegate.
    virtual void requestCurrentLocation() = 0;
    // When the platform status is not determined, access is not granted and a platform service exists:
    // ask the platform for when-in-use access (coarse accuracy). Otherwise nothing.
    virtual void requestLocationAuthorizationIfNeeded() = 0;
};

// The platform's status as stored in the preferences; authorized is never produced.
LocationAccessStatus locationAccessStatus(platform::LocationAuthorizationStatus status);

class LocationManager final : public QObject,
                              public LocationManagerProtocol,
                              private platform::LocationServiceDelegate {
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

    // A delegate that is a QObject is held weakly: once destroyed it hears nothing.
    CurrentLocationDataSourceable* delegate() const override;
    void setDelegate(CurrentLocationDataSourceable* delegate) override;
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

private:
    void locationServiceDidChangeAuthorization(platform::LocationService& service) override;
    void locationServiceDidUpdateLocations(platform::LocationService& service,
                                           const QList<platform::GeoCoordinate>& locations) override;
    void locationServiceDidFail(platform::LocationService& service, platform::LocationError error) override;
    void applyNoPositionRule();
    void attachToManager();

    CurrentLocationDataSourceable* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject; // set when the delegate is a QObject
    bool m_delegateIsObject = false;
    std::optional<Coordinate> m_previousLocation;
    std::shared_ptr<KeyValueStorageProtocol> m_storage;
    std::shared_ptr<platform::LocationService> m_manager;
    bool m_isWaitingForLocationFix = false;
    bool m_didDeliverCurrentLocation = false;
};

} // namespace kivo
