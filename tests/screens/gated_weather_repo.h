/*
 * Wraps a real WeatherRepo so that each loadWeather call parks on a Gate signal until openAll() is
 * called, while every other call goes straight to the wrapped repository. waiting() counts the
 * loads that are parked at that moment, and tests poll it to learn how many requests are held. The
 * gate has no way to close again: once opened, later loads pass through at once, and loads parked
 * earlier resume when the signal fires.
 */
#pragma once
// A weather repository that holds every load until the gate opens, so a screen can be looked at while
// its pages are loading. Everything else goes straight to the real repository.

#include "repo/weather_repo.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace kivo::test {

// Exists only to give the load coroutines a Qt signal they can await; it carries no state of its
// own.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

class GatedWeatherRepo final : public WeatherRepoProtocol {
public:
    explicit GatedWeatherRepo(std::shared_ptr<WeatherRepo> real)
        : m_real(std::move(real)) {}

    // m_open is set before the signal is emitted, so each resumed coroutine re-checks the loop
    // condition, finds it true and leaves the loop instead of waiting again.
    void openAll() {
        m_open = true;
        emit m_gate.opened();
    }
    int waiting() const { return m_waiting; }

    // The pending-request bookkeeping, the cache reads, expiry and direct fetches all bypass the
    // gate, so only loadWeather can be held back.
    bool registerPendingRequest(const QString& code) override { return m_real->registerPendingRequest(code); }
    void clearPendingRequest(const QString& code) override { m_real->clearPendingRequest(code); }
    std::optional<WeatherData> cachedWeatherData(const QString& code) const override {
        return m_real->cachedWeatherData(code);
    }
    std::optional<CachedWeather> cachedWeatherWithExpiry(const QString& code) const override {
        return m_real->cachedWeatherWithExpiry(code);
    }
    bool isExpired(const WeatherData& data) const override { return m_real->isExpired(data); }
    QCoro::Task<WeatherFetchResult> fetchWeatherData(QString code, WeatherDataType type,
                                                     std::optional<QString> language, int days,
                                                     int hours) override {
        return m_real->fetchWeatherData(code, type, language, days, hours);
    }
    // The parameters are taken by value, so the coroutine frame owns its own copies across the
    // suspension at the gate.
    QCoro::Task<WeatherLoadResult> loadWeather(QString code, WeatherDataType type,
                                               std::optional<QString> language, bool force,
                                               RequestPriority priority) override {
        // The counter rises on entry and falls only once the gate is open, just before the real
        // load starts, so it covers the parked loads but not the ones in flight in the real
        // repository.
        ++m_waiting;
        // A loop rather than a single await: each wake re-checks m_open, and a load that arrives
        // after openAll() never suspends at all.
        while (!m_open)
            co_await qCoro(&m_gate, &Gate::opened);
        --m_waiting;
        co_return co_await m_real->loadWeather(code, type, language, force, priority);
    }

private:
    // Shared with the caller, who typically still holds the same repository for the rest of the
    // bench.
    std::shared_ptr<WeatherRepo> m_real;
    Gate m_gate;
    bool m_open = false;
    int m_waiting = 0;
};

} // namespace kivo::test
