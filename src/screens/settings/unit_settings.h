#pragma once
// The unit screen's rows: for wind speed, temperature, pressure and visibility the title, symbol, the two
// option texts (first case first) and the choice read from the preferences. A choice is written straight
// into the preferences, whose change redraws every page and card that shows a value in that unit. A choice
// the preferences could not keep is not shown as made: the rows read the stored choices again and
// saveFailed says the change was not saved.

#include "model/preferences.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kivo::screens {

// The platform's word capitalization: the first character of each word upper-case, the others lower-case.
QString capitalizedWords(const QString& text);

class UnitSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::KeyValueStorageProtocol* preferences READ preferences WRITE setPreferences NOTIFY
                   preferencesChanged)
    Q_PROPERTY(int rowCount READ rowCount CONSTANT)
    // selected() of every row, first row first. Announced whenever a unit preference changes and after a
    // choice the preferences could not keep, so a picker that moved to an unsaved option is reset even
    // though the stored choices stayed the same.
    Q_PROPERTY(QList<int> selections READ selections NOTIFY selectionChanged)
    // True from a choice the preferences could not keep until the next one they keep.
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveFailedChanged)

public:
    enum class Row { windSpeed, temperature, pressure, visibility };
    Q_ENUM(Row)

    explicit UnitSettings(QObject* parent = nullptr);

    KeyValueStorageProtocol* preferences() const { return m_preferences; }
    void setPreferences(KeyValueStorageProtocol* preferences);
    int rowCount() const { return 4; }
    QList<int> selections() const;
    bool saveFailed() const { return m_saveFailed; }

    Q_INVOKABLE QString title(int row) const;
    Q_INVOKABLE QString symbol(int row) const;
    Q_INVOKABLE QStringList options(int row) const;
    // 0 for the first case, 1 for the second; an unset key reads as the device default.
    Q_INVOKABLE int selected(int row) const;
    // Writes the row's preference: true for the first case, false for the second. False when the
    // preferences could not keep it; the selection is then published again as stored.
    Q_INVOKABLE bool select(int row, int option);
    // Leaves the failure of an earlier choice behind (the screen is opened anew).
    Q_INVOKABLE void clearSaveFailure();

signals:
    void preferencesChanged();
    void selectionChanged();
    void saveFailedChanged();

private:
    bool write(Row row, bool first);
    void setSaveFailed(bool failed);

    QPointer<KeyValueStorageProtocol> m_preferences;
    QMetaObject::Connection m_connection;
    bool m_saveFailed = false;
};

} // namespace kivo::screens
