#pragma once
// The application's language as QML sees it (singleton `Language` of module "Kivo.Present"): the
// manager's language and choices. QML translates with qsTranslate("Kivo", key) only. Each engine gets its
// own instance, which re-evaluates the engine's qsTranslate() bindings before announcing a change, so
// whatever follows languageChanged (C++ texts included) and the qsTranslate() bindings agree.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kivo::present {

class LanguageManager;

class LanguageObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Language)
    QML_SINGLETON
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QStringList availableLanguages READ availableLanguages CONSTANT)

public:
    LanguageObject(LanguageManager& manager, QQmlEngine* engine);

    // The instance of an engine, over the process's language manager.
    static LanguageObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString language() const;
    void setLanguage(const QString& code);
    QStringList availableLanguages() const;

signals:
    void languageChanged();

private:
    LanguageManager& m_manager;
    QPointer<QQmlEngine> m_engine;
};

} // namespace kivo::present
