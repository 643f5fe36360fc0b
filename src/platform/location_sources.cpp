/*
 * Supplies device positions from a fixed place or from Qt Positioning (the default source or an
 * NMEA replay), and picks one from launch settings. QtPositionSource owns a Qt source: a fix
 * request starts a source update and a scheduled time-out. Whichever of position, source error or
 * time-out comes first ends the fix through finishFix(), and a generation counter keeps a stale
 * time-out from ending a later fix. Outside a fix, monitored positions pass only when far enough
 * from the last one reported. Text positions are parsed strictly, and each coordinate handed out
 * is valid and finite.
 */
#include "location_sources.h"

#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QNmeaPositionInfoSource>
#include <QRegularExpression>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace kivo::platform {

namespace {

Q_LOGGING_CATEGORY(lcPosition, "kivo.location")

// Sources never hand out an invalid or non-finite coordinate: the rest of the system compares and
// formats coordinates and would otherwise have to check each one.
std::optional<GeoCoordinate> validCoordinate(const QGeoCoordinate& coordinate) {
    // Rejects coordinates Qt marks invalid, as well as any NaN or infinite component.
    if (!coordinate.isValid() || !std::isfinite(coordinate.latitude()) ||
        !std::isfinite(coordinate.longitude()))
        return std::nullopt;
    return GeoCoordinate{coordinate.latitude(), coordinate.longitude()};
}

} // namespace

std::optional<GeoCoordinate> parseCoordinatePair(const QString& text) {
    // Anchored at both ends, so surrounding spaces, a trailing newline or a third field fail. Each
    // part allows one to three integer digits and at most fifteen fraction digits. For example,
    // "48.85,2.35" matches, while "200,0" matches the pattern but fails the range check below.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\A([+-]?[0-9]{1,3}(?:\.[0-9]{1,15})?),([+-]?[0-9]{1,3}(?:\.[0-9]{1,15})?)\z)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool latitudeOk = false;
    bool longitudeOk = false;
    const double latitude = match.captured(1).toDouble(&latitudeOk);
    const double longitude = match.captured(2).toDouble(&longitudeOk);
    // The pattern admits values up to 999, so these bounds are the real range check; exactly ±90
    // and ±180 are accepted.
    if (!latitudeOk || !longitudeOk || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    return GeoCoordinate{latitude, longitude};
}

FixedPositionSource::FixedPositionSource(GeoCoordinate position, QObject* parent)
    : PositionSource(parent)
    , m_position(position) {}

void FixedPositionSource::requestFix() {
    // Queued so the answer never arrives inside requestFix().
    QMetaObject::invokeMethod(
        this, [this] { emit positionsUpdated({m_position}); }, Qt::QueuedConnection);
}

QtPositionSource::QtPositionSource(QGeoPositionInfoSource* source, std::shared_ptr<Scheduler> scheduler,
                                   std::chrono::milliseconds fixTimeout, QObject* parent)
    : PositionSource(parent)
    , m_source(source)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerScheduler>())
    , m_fixTimeout(fixTimeout) {
    if (!m_source)
        return;
    // Reparented so the Qt source is deleted with this object.
    m_source->setParent(this);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &QtPositionSource::onPosition);
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) {
                // The error's kind only; a position never reaches the log.
                qCInfo(lcPosition) << "position source error" << error;
                // Errors outside a fix, for example during monitoring, are only logged.
                if (m_fixOutstanding)
                    finishFix(std::nullopt, error == QGeoPositionInfoSource::UpdateTimeoutError
                                                ? LocationError::timedOut
                                                : LocationError::unavailable);
            });
}

QtPositionSource::~QtPositionSource() = default;

void QtPositionSource::requestFix() {
    if (!m_source) {
        // Without a source, every fix fails, still asynchronously.
        QMetaObject::invokeMethod(
            this, [this] { emit failed(LocationError::unavailable); }, Qt::QueuedConnection);
        return;
    }
    // A request while a fix runs joins it: the one answer serves both.
    if (m_fixOutstanding)
        return;
    m_fixOutstanding = true;
    // Each fix takes a fresh generation. For example, requestFix() takes 1, a position ends the
    // fix and finishFix() moves the counter to 2, and the next requestFix() takes 3. When the
    // first time-out fires, it sees 1 ≠ 3 and does nothing.
    const quint64 generation = ++m_fixGeneration;
    m_scheduler->schedule(m_fixTimeout, this, [this, generation] {
        if (m_fixOutstanding && generation == m_fixGeneration)
            finishFix(std::nullopt, LocationError::timedOut);
    });
    // The Qt source also gets the time-out and may report UpdateTimeoutError itself. Whichever
    // ends the fix first wins, since the other then finds no fix outstanding.
    m_source->requestUpdate(static_cast<int>(m_fixTimeout.count()));
}

void QtPositionSource::startMonitoring() {
    if (m_monitoring || !m_source)
        return;
    m_monitoring = true;
    m_source->startUpdates();
}

void QtPositionSource::setDesiredAccuracy(double metres) {
    if (!m_source)
        return;
    // A kilometre or coarser needs no satellite fix; the source falls back to what it supports.
    m_source->setPreferredPositioningMethods(metres >= kLocationAccuracyKilometer
                                                 ? QGeoPositionInfoSource::NonSatellitePositioningMethods
                                                 : QGeoPositionInfoSource::AllPositioningMethods);
}

void QtPositionSource::onPosition(const QGeoPositionInfo& info) {
    const std::optional<GeoCoordinate> position = validCoordinate(info.coordinate());
    // A running fix takes the next update whatever it is; an invalid coordinate ends it as a
    // failure with unknown.
    if (m_fixOutstanding) {
        finishFix(position, LocationError::unknown);
        return;
    }
    if (!m_monitoring || !position)
        return;
    // The first monitored position is always reported. Later ones pass only at kSignificantMetres
    // or more from the last: a 499 m move is dropped, and a 500 m move is passed.
    if (m_lastReported) {
        const QGeoCoordinate last(m_lastReported->latitude, m_lastReported->longitude);
        if (last.distanceTo(QGeoCoordinate(position->latitude, position->longitude)) < kSignificantMetres)
            return;
    }
    m_lastReported = position;
    emit positionsUpdated({*position});
}

void QtPositionSource::finishFix(std::optional<GeoCoordinate> position, LocationError error) {
    m_fixOutstanding = false;
    // Bumping the generation retires this fix's pending time-out.
    ++m_fixGeneration;
    if (position) {
        // A fix's position also becomes the reference for monitoring, so the next monitored update
        // must move far enough from it.
        m_lastReported = position;
        emit positionsUpdated({*position});
    } else {
        emit failed(error);
    }
}

std::unique_ptr<QtPositionSource> QtPositionSource::createDefault(std::shared_ptr<Scheduler> scheduler) {
    // Created without a parent; the QtPositionSource constructor takes ownership, and a null
    // source is still wrapped.
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source)
        qCInfo(lcPosition) << "no position source available; every fix will fail";
    return std::make_unique<QtPositionSource>(source, std::move(scheduler));
}

std::unique_ptr<QtPositionSource> QtPositionSource::createNmeaReplay(const QString& filePath,
                                                                     std::shared_ptr<Scheduler> scheduler) {
    // A pipe with no writer (or a device that never answers) would block open() and with it the launch,
    // before any window: opened without waiting, it simply yields no sentences and the fix fails at its
    // time-out.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    // Once opened with AutoCloseHandle, the QFile closes fd itself; only on failure is fd closed
    // here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    // The file is owned by the NMEA source, which the QtPositionSource in turn owns.
    file->setParent(source);
    source->setDevice(file.release());
    return std::make_unique<QtPositionSource>(source, std::move(scheduler));
}

std::unique_ptr<PositionSource> createPositionSource(const PositionSourceSettings& settings,
                                                     std::shared_ptr<Scheduler> scheduler) {
    // The order is a fixed position, then an NMEA file, then the default source; only the NMEA
    // branch can return null.
    if (settings.fixedPosition)
        return std::make_unique<FixedPositionSource>(*settings.fixedPosition);
    if (settings.nmeaFile)
        return QtPositionSource::createNmeaReplay(*settings.nmeaFile, std::move(scheduler));
    return QtPositionSource::createDefault(std::move(scheduler));
}

} // namespace kivo::platform
