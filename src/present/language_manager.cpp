#include "language_manager.h"

#include "language.h"
#include "platform/defaults_store.h"
#include "platform/locale_facts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Outside any namespace: the macro declares the resource's initialiser where it is used.
static void initTranslationResources() {
    Q_INIT_RESOURCE(kivo_translations);
}

namespace kivo::present {

namespace {

// The catalogues are compiled from translations/*.ts into the library's resources.
QString cataloguePath(const QString& code) {
    return QStringLiteral(":/i18n/kivo_%1.qm").arg(code);
}

void ensureResources() {
    // A static library's resources must be registered by name before first use.
    static const bool registered = [] {
        initTranslationResources();
        return true;
    }();
    (void)registered;
}

} // namespace

LanguageManager& LanguageManager::shared() {
    static LanguageManager* instance = new LanguageManager; // lives as long as the process
    return *instance;
}

LanguageManager::LanguageManager(QObject* parent)
    : QObject(parent) {
    ensureResources();
}

LanguageManager::~LanguageManager() {
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

void LanguageManager::initialize(platform::DefaultsStore* store) {
    m_store = nullptr; // the stored choice is read, not written back
    QString code;
    if (store) {
        const auto value = store->object(QString::fromLatin1(kLanguageKey));
        if (const QString* text = platform::valueAs<QString>(value))
            code = *text;
    }
    setLanguage(code);
    m_store = store;
}

QStringList LanguageManager::availableLanguages() {
    ensureResources();
    QStringList codes{QStringLiteral("en")};
    const auto entries =
        QDir(QStringLiteral(":/i18n")).entryList({QStringLiteral("kivo_*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : entries)
        codes.append(file.mid(5, file.size() - 8));
    return codes;
}

bool LanguageManager::hasCatalogue(const QString& code) {
    ensureResources();
    // The code comes from a setting and becomes part of a resource path: letters only.
    static const QRegularExpression shape(QStringLiteral("^[a-z]{2,3}(_[A-Za-z0-9]{2,4})?$"));
    return shape.match(code).hasMatch() && code != QStringLiteral("en") && QFile::exists(cataloguePath(code));
}

void LanguageManager::setLanguage(const QString& requested) {
    QString code = requested.isEmpty() ? platform::localeFacts().language : requested;
    if (!hasCatalogue(code))
        code = QStringLiteral("en");
    // A choice that cannot be kept is not made: shown for this session only, it would look saved.
    if (m_store && !m_store->set(platform::DefaultsValue(requested), QString::fromLatin1(kLanguageKey)))
        return;
    if (code == m_language)
        return;
    install(code);
}

void LanguageManager::install(const QString& code) {
    auto translator = std::make_unique<QTranslator>();
    if (code != QStringLiteral("en") && !translator->load(cataloguePath(code)))
        return; // a catalogue that cannot be read keeps the current language
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    if (code != QStringLiteral("en")) {
        QCoreApplication::installTranslator(translator.get());
        m_translator = std::move(translator);
    }
    m_language = code;
    emit languageChanged();
}

} // namespace kivo::present
