#pragma once
// Where device positions come from: Qt Positioning's default source on desktops with a location
// service, an NMEA log replayed through Qt Positioning, a fixed position for machines without either,
// and a script for tests and drivers. Each answers a fix request with exactly one positionsUpdated() or
// failed(), and after startMonitoring() also reports significant moves.

#include "location_service.h"
#include "scheduler.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QGeoPositionInfo;
class QGeoPositionInfoSource;

namespace kivo::platform {

class PositionSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts one fix; a fix already running answers this request too.
    virtual void requestFix() = 0;
    virtual void startMonitoring() = 0;
    // Metres; a coarse wish lets a source skip satellite positioning.
    virtual void setDesiredAccuracy(double metres) { (void)metres; }

signals:
    void positionsUpdated(const QList<kivo::platform::GeoCoordinate>& positions);
    void failed(kivo::platform::LocationError error);
};

// "LAT,LON": two plain decimal numbers (optional sign, digits, optional fraction), a comma, nothing
// else; latitude within ±90 and longitude within ±180. Nothing for any other text.
std::optional<GeoCoordinate> parseCoordinatePair(const QString& text);

// Always at the same place: every fix answers with it; monitoring never sees a move.
class FixedPositionSource final : public PositionSource {
    Q_OBJECT
public:
    explicit FixedPositionSource(GeoCoordinate position, QObject* parent = nullptr);
    void requestFix() override;
    void startMonitoring() override {}

private:
    GeoCoordinate m_position;
};

// Answers only when told: a driver delivers a position, an empty list or a failure whenever it wants,
// whether or not a fix was asked for (a real service also reports moves unasked once monitoring runs).
// The location service passes positions on only while the application has access.
class ScriptedPositionSource final : public PositionSource {
    Q_OBJECT
public:
    using PositionSource::PositionSource;
    void requestFix() override { ++m_fixRequests; }
    void startMonitoring() override { m_monitoring = true; }
    void setDesiredAccuracy(double metres) override { m_desiredAccuracy = metres; }

    void deliver(GeoCoordinate position) { emit positionsUpdated({position}); }
    void deliverEmpty() { emit positionsUpdated({}); }
    void fail(LocationError error = LocationError::unknown) { emit failed(error); }

    int fixRequestCount() const { return m_fixRequests; }
    bool isMonitoring() const { return m_monitoring; }
    double desiredAccuracy() const { return m_desiredAccuracy; }

private:
    int m_fixRequests = 0;
    bool m_monitoring = false;
    double m_desiredAccuracy = 0;
};

// Over a QGeoPositionInfoSource (owned). A fix that gets no answer within the time-out is a failure, so
// a desktop whose positioning plugin loads but never delivers still reaches the no-position rule. Once
// monitoring, a position at least kSignificantMetres from the last one reported is reported.
class QtPositionSource final : public PositionSource {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultFixTimeout{15000};
    static constexpr double kSignificantMetres = 500;

    // source may be null (no plugin): every fix then fails at once.
    QtPositionSource(QGeoPositionInfoSource* source, std::shared_ptr<Scheduler> scheduler,
                     std::chrono::milliseconds fixTimeout = kDefaultFixTimeout, QObject* parent = nullptr);
    ~QtPositionSource() override;

    void requestFix() override;
    void startMonitoring() override;
    void setDesiredAccuracy(double metres) override;

    // The system's default positioning source; a source whose plugin is missing fails every fix.
    static std::unique_ptr<QtPositionSource> createDefault(std::shared_ptr<Scheduler> scheduler);
    // Replays an NMEA log: positions follow the log's own timing. Nothing when the file cannot be read.
    static std::unique_ptr<QtPositionSource> createNmeaReplay(const QString& filePath,
                                                              std::shared_ptr<Scheduler> scheduler);

private:
    void onPosition(const QGeoPositionInfo& info);
    void finishFix(std::optional<GeoCoordinate> position, LocationError error);

    QGeoPositionInfoSource* m_source;
    std::shared_ptr<Scheduler> m_scheduler;
    std::chrono::milliseconds m_fixTimeout;
    bool m_fixOutstanding = false;
    quint64 m_fixGeneration = 0;
    bool m_monitoring = false;
    std::optional<GeoCoordinate> m_lastReported;
};

// How a launch chooses its position source: a fixed position first, else an NMEA file, else Qt
// Positioning's default source.
struct PositionSourceSettings {
    std::optional<GeoCoordinate> fixedPosition;
    std::optional<QString> nmeaFile;
};
// Nothing when the NMEA file was named but cannot be read.
std::unique_ptr<PositionSource> createPositionSource(const PositionSourceSettings& settings,
                                                     std::shared_ptr<Scheduler> scheduler);

} // namespace kivo::platform
