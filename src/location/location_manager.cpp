/*
 * Connects the platform location service to the stored access preference and to one delegate.
 * Service signals arrive in onAuthorizationChanged, onLocationsUpdated and onFailed, which act
 * only while this object is the service's delegate. Those handlers persist the mapped access
 * status, request a position when access is granted, suppress repeated positions, and emit signals
 * that setDelegate wires directly to the delegate. requestCurrentLocation moves itself onto the
 * owning thread and keeps one request outstanding. When no first position can be delivered, the
 * saved-places signal is emitted at most once.
 */
#include "location_manager.h"

#include <QMetaObject>
#include <QThread>

#include <utility>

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
    // other becomes none. authorized is never produced by this mapping, though the store may
    // answer with it.
    return LocationAccessStatus::none;
}

LocationManager::LocationManager(std::shared_ptr<KeyValueStorageProtocol> storage,
                                 std::shared_ptr<platform::LocationService> manager, QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_manager(std::move(manager)) {
    // Every handler needs storage. The service may be absent; then no signals are connected and
    // the request methods return early.
    Q_ASSERT(m_storage);
    if (!m_manager)
        return;
    using platform::LocationService;
    connect(m_manager.get(), &LocationService::authorizationChanged, this,
            &LocationManager::onAuthorizationChanged);
    connect(m_manager.get(), &LocationService::locationsUpdated, this, &LocationManager::onLocationsUpdated);
    connect(m_manager.get(), &LocationService::failed, this, &LocationManager::onFailed);
}

LocationManager::~LocationManager() = default;

CurrentLocationDataSourceable* LocationManager::delegate() const {
    // With a lifetime given, a null lifetime hides the delegate; without one, the stored pointer
    // is returned as it is.
    if (m_delegateHasLifetime && !m_delegateLifetime)
        return nullptr;
    return m_delegate;
}

void LocationManager::setDelegate(CurrentLocationDataSourceable* delegate, QObject* lifetime) {
    // Old connections are cut first, so a replaced delegate hears nothing more.
    for (const QMetaObject::Connection& connection : std::as_const(m_delegateConnections))
        disconnect(connection);
    m_delegateConnections.clear();
    m_delegate = delegate;
    // The view model owns this manager in the app, but a test or a driver may drop the view model first.
    m_delegateHasLifetime = lifetime != nullptr;
    m_delegateLifetime = lifetime;
    if (!delegate)
        return;
    // With the lifetime as context, Qt drops these connections when that object is destroyed;
    // without one, they last as long as this object.
    QObject* context = lifetime ? lifetime : this;
    // Direct: the delegate hears each piece of news before the step that announced it goes on.
    m_delegateConnections = {
        connect(
            this, &LocationManager::locationAccessDidChange, context,
            [delegate](LocationAccessStatus status) { delegate->locationAccessDidChange(status); },
            Qt::DirectConnection),
        connect(
            this, &LocationManager::locationDidUpdate, context,
            [delegate](double latitude, double longitude) {
                delegate->locationDidUpdate(latitude, longitude);
            },
            Qt::DirectConnection),
        connect(
            this, &LocationManager::savedLocationsNeeded, context,
            [delegate] { delegate->loadSavedLocations({}); }, Qt::DirectConnection),
    };
}

// Reads the stored preference rather than the service, so it reflects what onAuthorizationChanged
// last wrote; authorized is not counted here.
bool LocationManager::isAuthorized() const {
    const LocationAccessStatus status = m_storage->locationAccessStatus();
    return status == LocationAccessStatus::authorizedWhenInUse ||
           status == LocationAccessStatus::authorizedAlways;
}

bool LocationManager::isServiceDelegate() const {
    // Events are ignored unless this object is the service's current delegate, as attachToManager
    // sets it; another object attaching afterwards silences this one.
    return m_manager && m_manager->delegate() == this;
}

void LocationManager::attachToManager() {
    m_manager->setDelegate(this);
    m_manager->setDesiredAccuracy(platform::kLocationAccuracyKilometer);
}

void LocationManager::requestCurrentLocation() {
    // Called from another thread, it re-posts itself queued to the owning thread. The guarded
    // pointer drops the call if this object is destroyed in between.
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
    // Attaches even without access, so a later authorization change still reaches this object.
    attachToManager();
    // m_isWaitingForLocationFix keeps one request outstanding until an update or a failure clears
    // it, so repeated calls before then request nothing.
    if (isAuthorized() && !m_isWaitingForLocationFix) {
        m_isWaitingForLocationFix = true;
        m_manager->requestLocation();
    }
}

void LocationManager::requestLocationAuthorizationIfNeeded() {
    // Asks only when the stored preference is not granted and the service reports notDetermined;
    // restricted and denied are left alone.
    if (!m_manager || isAuthorized() ||
        m_manager->authorizationStatus() != LocationAuthorizationStatus::notDetermined)
        return;
    attachToManager();
    m_manager->requestWhenInUseAuthorization();
}

void LocationManager::onAuthorizationChanged() {
    if (!isServiceDelegate())
        return;
    const LocationAccessStatus status = locationAccessStatus(m_manager->authorizationStatus());
    m_storage->setLocationAccessStatus(status);
    // Read back: the store decides what counts as granted, whatever was just written.
    switch (m_storage->locationAccessStatus()) {
    case LocationAccessStatus::authorizedWhenInUse:
    case LocationAccessStatus::authorizedAlways:
    case LocationAccessStatus::authorized:
        // Example: writing authorizedWhenInUse and reading it back starts a position request
        // before the signal below is emitted.
        requestCurrentLocation();
        break;
    default:
        break;
    }
    // Emits the mapped status, not the read-back one, on every change including denial.
    emit locationAccessDidChange(status);
}

void LocationManager::onLocationsUpdated(const QList<platform::GeoCoordinate>& locations) {
    if (!isServiceDelegate())
        return;
    // Cleared even for an empty or repeated list, so a new request can go out.
    m_isWaitingForLocationFix = false;
    if (!locations.isEmpty()) {
        const platform::GeoCoordinate& latest = locations.last();
        // Exact comparison on purpose: the same fix reported twice must not resolve the place twice.
        if (!m_previousLocation || m_previousLocation->latitude != latest.latitude ||
            m_previousLocation->longitude != latest.longitude) {
            m_previousLocation = Coordinate{latest.latitude, latest.longitude};
            m_didDeliverCurrentLocation = true;
            emit locationDidUpdate(latest.latitude, latest.longitude);
            // Significant-change monitoring starts only with always-access, and it is started
            // again on each new position.
            if (m_storage->locationAccessStatus() == LocationAccessStatus::authorizedAlways)
                m_manager->startMonitoringSignificantLocationChanges();
            return;
        }
    }
    // Empty lists and repeats of the last position end here. After a delivered position the flag
    // is already set, so a repeat does nothing more.
    applyNoPositionRule();
}

void LocationManager::onFailed(platform::LocationError) {
    if (!isServiceDelegate())
        return;
    // The error is neither shown nor logged: the saved places stand in for the position.
    m_isWaitingForLocationFix = false;
    applyNoPositionRule();
}

void LocationManager::applyNoPositionRule() {
    // The flag is shared with delivered positions, so the fallback fires only if no position came
    // first, and at most once per object. It is set even without access, so a later failure does
    // not retry.
    if (m_didDeliverCurrentLocation)
        return;
    m_didDeliverCurrentLocation = true;
    // The delegate's permission manager is this object, so its answer is ours.
    if (isAuthorized())
        emit savedLocationsNeeded();
}

} // namespace kivo
