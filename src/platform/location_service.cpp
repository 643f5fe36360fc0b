#include "location_service.h"

#include "location_authorization.h"
#include "location_sources.h"

#include <QMetaObject>
#include <QPointer>

namespace kivo::platform {

LocationService::LocationService(std::shared_ptr<LocationAuthorization> authorization,
                                 std::shared_ptr<PositionSource> source, QObject* parent)
    : QObject(parent)
    , m_authorization(std::move(authorization))
    , m_source(std::move(source)) {
    if (m_authorization) {
        connect(m_authorization.get(), &LocationAuthorization::changed, this, [this] {
            post([this](LocationServiceDelegate& d) { d.locationServiceDidChangeAuthorization(*this); });
        });
    }
    if (m_source) {
        connect(m_source.get(), &PositionSource::positionsUpdated, this,
                [this](const QList<GeoCoordinate>& positions) {
                    if (!hasAccess())
                        return;
                    post([this, positions](LocationServiceDelegate& d) {
                        d.locationServiceDidUpdateLocations(*this, positions);
                    });
                });
        connect(m_source.get(), &PositionSource::failed, this, [this](LocationError error) {
            post([this, error](LocationServiceDelegate& d) { d.locationServiceDidFail(*this, error); });
        });
    }
}

LocationService::~LocationService() = default;

void LocationService::setDelegate(LocationServiceDelegate* delegate) {
    m_delegate = delegate;
    if (delegate && !m_reportedStartStatus) {
        m_reportedStartStatus = true;
        post([this](LocationServiceDelegate& d) { d.locationServiceDidChangeAuthorization(*this); });
    }
}

LocationAuthorizationStatus LocationService::authorizationStatus() const {
    return m_authorization ? m_authorization->status() : LocationAuthorizationStatus::notDetermined;
}

void LocationService::requestWhenInUseAuthorization() {
    ++m_authorizationRequests;
    if (m_authorization)
        m_authorization->requestWhenInUse();
}

void LocationService::requestLocation() {
    ++m_locationRequests;
    if (!hasAccess()) {
        post([this](LocationServiceDelegate& d) { d.locationServiceDidFail(*this, LocationError::denied); });
        return;
    }
    if (m_source)
        m_source->requestFix();
    else
        post([this](LocationServiceDelegate& d) {
            d.locationServiceDidFail(*this, LocationError::unavailable);
        });
}

bool LocationService::hasAccess() const {
    const LocationAuthorizationStatus status = authorizationStatus();
    return status == LocationAuthorizationStatus::authorizedWhenInUse ||
           status == LocationAuthorizationStatus::authorizedAlways;
}

void LocationService::startMonitoringSignificantLocationChanges() {
    if (m_monitoring)
        return;
    m_monitoring = true;
    if (m_source)
        m_source->startMonitoring();
}

void LocationService::setDesiredAccuracy(double metres) {
    m_desiredAccuracy = metres;
    if (m_source)
        m_source->setDesiredAccuracy(metres);
}

void LocationService::post(std::function<void(LocationServiceDelegate&)> call) {
    // What happens while no delegate is set is lost, as on the platform; the start report covers the
    // status. The delegate is read again when the call runs: one that left in the meantime hears nothing.
    if (!m_delegate)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            if (m_delegate)
                call(*m_delegate);
        },
        Qt::QueuedConnection);
}

} // namespace kivo::platform
