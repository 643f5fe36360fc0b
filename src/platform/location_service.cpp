/*
 * Presents one delegate-facing location service over a LocationAuthorization and a PositionSource,
 * re-emitting authorization changes, source positions and source failures as its own signals.
 * Every signal goes through post(), which queues the emission on the service's thread. It drops
 * the emission when no delegate is set, either at posting or when the signal is due. Positions are
 * filtered by access as they arrive, and requestLocation() fails with denied before touching the
 * source when the status grants no access.
 */
#include "location_service.h"

#include "location_authorization.h"
#include "location_sources.h"

#include <QMetaObject>

namespace kivo::platform {

LocationService::LocationService(std::shared_ptr<LocationAuthorization> authorization,
                                 std::shared_ptr<PositionSource> source, QObject* parent)
    : QObject(parent)
    , m_authorization(std::move(authorization))
    , m_source(std::move(source)) {
    // Each forwarding lambda posts rather than emits, so the delegate hears an authorization
    // change only after the call that caused it has returned.
    if (m_authorization) {
        connect(m_authorization.get(), &LocationAuthorization::changed, this,
                [this] { post([this] { emit authorizationChanged(); }); });
    }
    if (m_source) {
        connect(m_source.get(), &PositionSource::positionsUpdated, this,
                [this](const QList<GeoCoordinate>& positions) {
                    // Access is checked when positions arrive, not when the fix was asked; a
                    // status revoked in between keeps them from the delegate.
                    if (!hasAccess())
                        return;
                    post([this, positions] { emit locationsUpdated(positions); });
                });
        connect(m_source.get(), &PositionSource::failed, this,
                [this](LocationError error) { post([this, error] { emit failed(error); }); });
    }
}

LocationService::~LocationService() = default;

void LocationService::setDelegate(QObject* delegate) {
    m_delegate = delegate;
    // The start report happens once per service; setting a null delegate does not use it up.
    if (delegate && !m_reportedStartStatus) {
        m_reportedStartStatus = true;
        post([this] { emit authorizationChanged(); });
    }
}

LocationAuthorizationStatus LocationService::authorizationStatus() const {
    return m_authorization ? m_authorization->status() : LocationAuthorizationStatus::notDetermined;
}

void LocationService::requestWhenInUseAuthorization() {
    // Counted before any check, so ignored requests still show in the count.
    ++m_authorizationRequests;
    if (m_authorization)
        m_authorization->requestWhenInUse();
}

void LocationService::requestLocation() {
    ++m_locationRequests;
    if (!hasAccess()) {
        post([this] { emit failed(LocationError::denied); });
        return;
    }
    if (m_source)
        m_source->requestFix();
    else
        post([this] { emit failed(LocationError::unavailable); });
}

bool LocationService::hasAccess() const {
    const LocationAuthorizationStatus status = authorizationStatus();
    return status == LocationAuthorizationStatus::authorizedWhenInUse ||
           status == LocationAuthorizationStatus::authorizedAlways;
}

void LocationService::startMonitoringSignificantLocationChanges() {
    // Repeated starts are ignored. The flag is set even without a source, so it records the
    // request rather than a running source.
    if (m_monitoring)
        return;
    m_monitoring = true;
    if (m_source)
        m_source->startMonitoring();
}

void LocationService::setDesiredAccuracy(double metres) {
    // Kept even without a source, so desiredAccuracy() returns the last wish.
    m_desiredAccuracy = metres;
    if (m_source)
        m_source->setDesiredAccuracy(metres);
}

void LocationService::post(std::function<void()> emitSignal) {
    // What happens while no delegate is set is lost, as on the platform; the start report covers the
    // status. The delegate is read again when the signal is due: one that left in the meantime hears
    // nothing.
    if (!m_delegate)
        return;
    // Queued with this service as context: if the service is destroyed first, the emission never
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this, emitSignal = std::move(emitSignal)] {
            if (m_delegate)
                emitSignal();
        },
        Qt::QueuedConnection);
}

} // namespace kivo::platform
