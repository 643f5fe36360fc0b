/*
 * Bridges the shared language manager into one QML engine. Reads and writes go straight to the
 * manager, and each manager change first retranslates this engine and then re-emits
 * languageChanged to QML.
 */
#include "language_object.h"

#include "present/language_manager.h"

#include <QQmlEngine>

namespace kivo::present {

LanguageObject::LanguageObject(LanguageManager& manager, QQmlEngine* engine)
    : m_manager(manager)
    , m_engine(engine) {
    connect(&m_manager, &LanguageManager::languageChanged, this, [this] {
        // The engine is held through a QPointer, so once it is destroyed the signal is still
        // re-emitted but nothing is retranslated.
        if (m_engine)
            m_engine->retranslate();
        emit languageChanged();
    });
}

LanguageObject* LanguageObject::create(QQmlEngine* engine, QJSEngine*) {
    // Owned by the engine, which destroys it with itself.
    return new LanguageObject(LanguageManager::shared(), engine);
}

QString LanguageObject::language() const {
    return m_manager.language();
}

void LanguageObject::setLanguage(const QString& code) {
    m_manager.setLanguage(code);
}

QStringList LanguageObject::availableLanguages() const {
    return LanguageManager::availableLanguages();
}

} // namespace kivo::present
