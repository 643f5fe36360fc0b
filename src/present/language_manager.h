#pragma once
// The application's language: which translation catalogue is installed, and one change signal that every
// view showing translated text follows. Texts translated in C++ are redrawn by their owners on
// `languageChanged` (list models emit dataChanged); QML engines re-evaluate their qsTranslate("Kivo", key)
// bindings through the `Language` singleton of module "Kivo.Present" (present/qml).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>

namespace kivo::platform {
class DefaultsStore;
}

namespace kivo::present {

class LanguageManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QStringList availableLanguages READ availableLanguages CONSTANT)

public:
    // The key of the user's choice in the standard defaults store.
    static constexpr const char* kLanguageKey = "appLanguage";

    // Created on first use, on the main thread.
    static LanguageManager& shared();

    explicit LanguageManager(QObject* parent = nullptr);
    ~LanguageManager() override;

    // Reads the user's choice from the store (absent: the device locale's language) and installs it.
    // Later choices are written back to the store.
    void initialize(platform::DefaultsStore* store);

    QString language() const { return m_language; }
    // Installs a language by its code ("fr", "de", "en"). An empty code means the device locale's language;
    // a language without a catalogue shows English. Publishes a change when the language changes. When the
    // choice cannot be written to the store, the language stays as it was.
    void setLanguage(const QString& code);

    // "en" first, then every language with a shipped catalogue.
    static QStringList availableLanguages();
    static bool hasCatalogue(const QString& code);

signals:
    void languageChanged();

private:
    void install(const QString& code);

    QString m_language = QStringLiteral("en");
    std::unique_ptr<QTranslator> m_translator;
    platform::DefaultsStore* m_store = nullptr;
};

} // namespace kivo::present
