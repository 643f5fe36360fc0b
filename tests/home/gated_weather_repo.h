#pragma once
// A weather repository that holds each code's weather load until the test opens its gate (or every gate),
// so answers can arrive in any order and a screen can be looked at while its pages are loading.
// Everything else goes straight to the real repository.

#include "repo/weather_repo.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <map>
#include <memory>
#include <set>

namespace kivo::test {

class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

class GatedWeatherRepo final : public WeatherRepoProtocol {
public:
    explicit GatedWeatherRepo(std::shared_ptr<WeatherRepo> real)
        : m_real(std::move(real)) {}

    void open(const QString& code) {
        m_open.insert(code);
        emit m_gate.opened();
    }
    void openAll() {
        m_allOpen = true;
        emit m_gate.opened();
    }
    // Every gate shut again: loads from now on wait for the test.
    void closeAll() {
        m_allOpen = false;
        m_open.clear();
    }
    int waiting() const { return m_waiting; }
    // The priority of the last load of each code.
    std::map<QString, RequestPriority> priorities;

    bool registerPendingRequest(const QString& code) override { return m_real->registerPendingRequest(code); }
    void clearPendingRequest(const QString& code) override { m_real->clearPendingRequest(code); }
    std::optional<WeatherData> cachedWeatherData(const QString& code) const override {
        return m_real->cachedWeatherData(code);
    }
    std::optional<CachedWeather> cachedWeatherWithExpiry(const QString& code) const override {
        return m_real->cachedWeatherWithExpiry(code);
    }
    bool isExpired(const WeatherData& data) const override { return m_real->isExpired(data); }
    std::optional<QDateTime> lastUpdated(const QString& code) const override {
        return m_real->lastUpdated(code);
    }
    QCoro::Task<WeatherFetchResult> fetchWeatherData(QString code, WeatherDataType type,
                                                     std::optional<QString> language, int days,
                                                     int hours) override {
        return m_real->fetchWeatherData(code, type, language, days, hours);
    }
    QCoro::Task<WeatherLoadResult> loadWeather(QString code, WeatherDataType type,
                                               std::optional<QString> language, bool force,
                                               RequestPriority priority) override {
        priorities[code] = priority;
        ++m_waiting;
        while (!m_allOpen && !m_open.count(code))
            co_await qCoro(&m_gate, &Gate::opened);
        --m_waiting;
        co_return co_await m_real->loadWeather(code, type, language, force, priority);
    }

private:
    std::shared_ptr<WeatherRepo> m_real;
    Gate m_gate;
    std::set<QString> m_open;
    bool m_allOpen = false;
    int m_waiting = 0;
};

} // namespace kivo::test
