#pragma once
// A screen the window can be asked to open, with its name grammar: "search", "settings", "units",
// "daily:N" and "hourly:N" (N the day or hour, up to three digits) are the names links and --open use;
// "settings:location" is the settings page on its location setting, which only the view model's
// openAppSettings() asks for. QML receives it as the value type `screen` and reads what it opens from
// its properties.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kivo {

class Screen {
    Q_GADGET
    QML_VALUE_TYPE(screen)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    // The day or hour of a detail sheet; 0 for the other screens.
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(bool opensSettings READ opensSettings CONSTANT)
    Q_PROPERTY(bool opensUnits READ opensUnits CONSTANT)
    Q_PROPERTY(bool opensLocationSetting READ opensLocationSetting CONSTANT)
    Q_PROPERTY(bool opensSearch READ opensSearch CONSTANT)
    Q_PROPERTY(bool opensDaily READ opensDaily CONSTANT)
    Q_PROPERTY(bool opensHourly READ opensHourly CONSTANT)
    // The screen's name as links write it, for the log.
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    enum Kind { Search, Settings, Units, Daily, Hourly, LocationSetting };
    Q_ENUM(Kind)

    Screen() = default;
    // `index` counts only for Daily and Hourly.
    explicit Screen(Kind kind, int index = 0);

    // The screen a link or --open names; nothing for any other text, "settings:location" included.
    static std::optional<Screen> fromLinkName(const QString& name);
    // The screen of any name above, "settings:location" included.
    static std::optional<Screen> fromName(const QString& name);

    Kind kind() const { return m_kind; }
    int index() const { return m_index; }
    QString name() const;

    // The settings flow opens for the settings page, the units page and the location setting alike.
    bool opensSettings() const { return m_kind == Settings || m_kind == Units || m_kind == LocationSetting; }
    bool opensUnits() const { return m_kind == Units; }
    bool opensLocationSetting() const { return m_kind == LocationSetting; }
    bool opensSearch() const { return m_kind == Search; }
    bool opensDaily() const { return m_kind == Daily; }
    bool opensHourly() const { return m_kind == Hourly; }

    friend bool operator==(const Screen&, const Screen&) = default;

private:
    Kind m_kind = Search;
    int m_index = 0;
};

} // namespace kivo

Q_DECLARE_METATYPE(kivo::Screen)
