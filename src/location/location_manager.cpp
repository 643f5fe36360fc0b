#include "location_manager.h"

#include <QMetaObject>
#include <QThread>

namespace kivo {

using platform::LocationAuthorizationStatus;

LocationAccessStatus locationAccessStatus(LocationAuthorizationStatus status) {
    switch (status) {
    case LocationAuthorizationStatus::notDetermined:
        return LocationAccessStatus::notDetermined;
    case LocationAuthorizationStatus::restricted:
        return LocationAccessStatus::restricted;
    case LocationAuthorizationStatus::denied:
        return LocationAccessStatus::denied;
    case LocationAuthorizationStatus::authorizedAlways:
        return LocationAccessStatus::authorizedAlways;
    case LocationAuthorizationStatus::authorizedWhenInUse:
        return LocationAccessStatus::authorizedWhenInUse;
    case LocationAuthorizationStatus::other:
        break;
    }
    return LocationAccessStatus::none;
}

LocationManager::LocationManager(std::shared_ptr<KeyValueStorageProtocol> storage,
                                 std::shared_ptr<platform::LocationService> manager, QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_manager(std::move(manager)) {
    Q_ASSERT(m_storage);
}

LocationManager::~LocationManager() {
    // The platform service may outlive this object (a driver holds it too): it must not call back here.
    if (m_manager && m_manager->delegate() == this)
        m_manager->setDelegate(nullptr);
}

CurrentLocationDataSourceable* LocationManager::delegate() const {
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void LocationManager::setDelegate(CurrentLocationDataSourceable* delegate) {
    m_delegate = delegate;
    // The view model owns this manager in the app, but a test or a driver may drop the view model first.
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateObject = object;
}

bool LocationManager::isAuthorized() const {
    const LocationAccessStatus status = m_storage->locationAccessStatus();
    return status == LocationAccessStatus::authorizedWhenInUse ||
           status == LocationAccessStatus::authorizedAlways;
}

void LocationManager::attachToManager() {
    m_manager->setDelegate(this);
    m_manager->setDesiredAccuracy(platform::kLocationAccuracyKilometer);
}

void LocationManager::requestCurrentLocation() {
    if (QThread::currentThread() != thread()) {
        QPointer<LocationManager> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->requestCurrentLocation();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!m_manager)
        return;
    attachToManager();
    if (isAuthorized() && !m_isWaitingForLocationFix) {
        m_isWaitingForLocationFix = true;
        m_manager->requestLocation();
    }
}

void LocationManager::requestLocationAuthorizationIfNeeded() {
    if (!m_manager || isAuthorized() ||
        m_manager->authorizationStatus() != LocationAuthorizationStatus::notDetermined)
        return;
    attachToManager();
    m_manager->requestWhenInUseAuthorization();
}

void LocationManager::locationServiceDidChangeAuthorization(platform::LocationService& service) {
    if (!m_manager)
        return;
    const LocationAccessStatus status = locationAccessStatus(service.authorizationStatus());
    m_storage->setLocationAccessStatus(status);
    // Read back: the store decides what counts as granted, whatever was just written.
    switch (m_storage->locationAccessStatus()) {
    case LocationAccessStatus::authorizedWhenInUse:
    case LocationAccessStatus::authorizedAlways:
    case LocationAccessStatus::authorized:
        requestCurrentLocation();
        break;
    default:
        break;
    }
    if (CurrentLocationDataSourceable* d = delegate())
        d->locationAccessDidChange(status);
}

void LocationManager::locationServiceDidUpdateLocations(platform::LocationService& service,
                                                        const QList<platform::GeoCoordinate>& locations) {
    m_isWaitingForLocationFix = false;
    if (!locations.isEmpty()) {
        const platform::GeoCoordinate& latest = locations.last();
        // Exact comparison on purpose: the same fix reported twice must not resolve the place twice.
        if (!m_previousLocation || m_previousLocation->latitude != latest.latitude ||
            m_previousLocation->longitude != latest.longitude) {
            m_previousLocation = Coordinate{latest.latitude, latest.longitude};
            m_didDeliverCurrentLocation = true;
            if (CurrentLocationDataSourceable* d = delegate())
                d->locationDidUpdate(latest.latitude, latest.longitude);
            if (m_storage->locationAccessStatus() == LocationAccessStatus::authorizedAlways)
                service.startMonitoringSignificantLocationChanges();
            return;
        }
    }
    applyNoPositionRule();
}

void LocationManager::locationServiceDidFail(platform::LocationService&, platform::LocationError) {
    // The error is neither shown nor logged: the saved places stand in for the position.
    m_isWaitingForLocationFix = false;
    applyNoPositionRule();
}

void LocationManager::applyNoPositionRule() {
    if (m_didDeliverCurrentLocation)
        return;
    m_didDeliverCurrentLocation = true;
    // The delegate's permission manager is this object, so its answer is ours.
    CurrentLocationDataSourceable* d = delegate();
    if (d && isAuthorized())
        d->loadSavedLocations([] {});
}

} // namespace kivo
