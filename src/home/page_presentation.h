#pragma once
// What a home page and a saved-location card show for one place, as objects the screens bind to: the
// header (name, temperature, condition, icon, background still and clip), the hourly strip, the day list
// and the tiles, and the card's texts and image. Every choice of code, fallback and text is made here;
// the screens only lay the values out. Texts follow unit and language changes by themselves.

#include "detail_cells.h"
#include "forecast_list_models.h"
#include "present/condition_catalogue.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kivo::present {
class LanguageManager;
}

namespace kivo::home {

// The top of a home page.
struct HomeHeader {
    QString name;
    QString temperatureText; // with its "°"; "°" alone when no temperature is known
    QString conditionText;
    QString iconName;  // the current conditions' code, else the place record's
    QString stillName; // the current conditions' code only: without them the sunny still
    present::LoopingVideo video;
    bool operator==(const HomeHeader&) const = default;

    static HomeHeader make(const KeyValueStorageProtocol& prefs, const WeatherData& data,
                           const std::optional<Location>& location);
};

// A saved place's card in the places list.
struct LocationCard {
    QString title;
    QString subtitle; // "My Location" for the device's place, else the place's clock time
    QString iconName;
    QString temperatureText;
    QString high; // the first forecast day's extremes, else the place record's; "°" when neither is known
    QString low;
    QString background; // the card image of the code; the "Sunny" still when no code is known
    bool operator==(const LocationCard&) const = default;

    static LocationCard make(const KeyValueStorageProtocol& prefs, const WeatherData& data,
                             const std::optional<Location>& location, bool isCurrentLocation);
};

class HomePagePresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY headerChanged)
    Q_PROPERTY(QString temperatureText READ temperatureText NOTIFY headerChanged)
    Q_PROPERTY(QString conditionText READ conditionText NOTIFY headerChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY headerChanged)
    Q_PROPERTY(QString stillName READ stillName NOTIFY headerChanged)
    // {name, file, loop, gradient}
    Q_PROPERTY(QVariantMap video READ video NOTIFY headerChanged)
    Q_PROPERTY(QString hourlyTitle READ hourlyTitle NOTIFY headerChanged)
    Q_PROPERTY(QString hourlySymbol READ hourlySymbol CONSTANT)
    Q_PROPERTY(QString weekTitle READ weekTitle NOTIFY headerChanged)
    Q_PROPERTY(QString weekSymbol READ weekSymbol CONSTANT)
    Q_PROPERTY(QAbstractListModel* hourly READ hourly CONSTANT)
    Q_PROPERTY(QAbstractListModel* week READ week CONSTANT)
    Q_PROPERTY(QAbstractListModel* tiles READ tiles CONSTANT)

public:
    HomePagePresentation(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                         QObject* parent = nullptr);

    // Shows a place's snapshot; `now` stands in for the current instant of the day list.
    void setPage(WeatherData data, std::optional<Location> location, const QDateTime& now);

    const HomeHeader& header() const { return m_header; }
    QString name() const { return m_header.name; }
    QString temperatureText() const { return m_header.temperatureText; }
    QString conditionText() const { return m_header.conditionText; }
    QString iconName() const { return m_header.iconName; }
    QString stillName() const { return m_header.stillName; }
    QVariantMap video() const;
    QString hourlyTitle() const;
    QString hourlySymbol() const { return QStringLiteral("clock"); }
    QString weekTitle() const;
    QString weekSymbol() const { return QStringLiteral("calendar"); }

    HourlyStripModel* hourly() const { return m_hourly; }
    WeekListModel* week() const { return m_week; }
    CellListModel* tiles() const { return m_tiles; }

signals:
    void headerChanged();

private:
    void updateHeader();

    const KeyValueStorageProtocol& m_prefs;
    WeatherData m_data;
    std::optional<Location> m_location;
    HomeHeader m_header;
    HourlyStripModel* m_hourly;
    WeekListModel* m_week;
    CellListModel* m_tiles;
};

class LocationCardPresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY cardChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY cardChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY cardChanged)
    Q_PROPERTY(QString temperatureText READ temperatureText NOTIFY cardChanged)
    Q_PROPERTY(QString high READ high NOTIFY cardChanged)
    Q_PROPERTY(QString low READ low NOTIFY cardChanged)
    Q_PROPERTY(QString background READ background NOTIFY cardChanged)

public:
    LocationCardPresentation(const KeyValueStorageProtocol& prefs, present::LanguageManager& language,
                             QObject* parent = nullptr);

    void setCard(WeatherData data, std::optional<Location> location, bool isCurrentLocation);

    const LocationCard& card() const { return m_card; }
    QString title() const { return m_card.title; }
    QString subtitle() const { return m_card.subtitle; }
    QString iconName() const { return m_card.iconName; }
    QString temperatureText() const { return m_card.temperatureText; }
    QString high() const { return m_card.high; }
    QString low() const { return m_card.low; }
    QString background() const { return m_card.background; }

signals:
    void cardChanged();

private:
    void update();

    const KeyValueStorageProtocol& m_prefs;
    WeatherData m_data;
    std::optional<Location> m_location;
    bool m_isCurrentLocation = false;
    LocationCard m_card;
};

} // namespace kivo::home
