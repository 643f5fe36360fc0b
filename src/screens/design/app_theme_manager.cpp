#include "app_theme_manager.h"

#include "present/resource_url.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace kivo::design {

AppThemeManager::AppThemeManager(QObject* parent)
    : QObject(parent)
    , m_palette(defaultPalette()) {}

AppThemeManager& AppThemeManager::shared() {
    static AppThemeManager* instance = new AppThemeManager; // lives as long as the process
    return *instance;
}

AppThemeManager* AppThemeManager::create(QQmlEngine*, QJSEngine*) {
    AppThemeManager* instance = &shared();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

std::array<QColor, AppThemeManager::kPaletteSize> AppThemeManager::defaultPalette() {
    // A night-sky palette: the screens are mostly seen over a clip or a still, and when neither has
    // loaded yet the deep blue background reads as "sky" rather than as an empty window.
    std::array<QColor, kPaletteSize> p;
    p.fill(QColor(0xF5, 0xF7, 0xFA));
    p[Tint] = QColor(0x64, 0xB5, 0xFF);                 // accents, the window tint
    p[1] = QColor(0x8E, 0xC9, 0xFF);                    // accent, lighter
    p[2] = QColor(0xFF, 0xC8, 0x57);                    // warm accent (sun, heat)
    p[3] = QColor(0xFF, 0x6B, 0x6B);                    // destructive
    p[Positive] = QColor(0x4C, 0xD9, 0x7B);             // positive
    p[RaisedSurface] = QColor(0x1C, 0x2B, 0x40);        // raised surface
    p[RaisedSurfacePressed] = QColor(0x24, 0x36, 0x4F); // raised surface, pressed
    p[7] = QColor(0xFF, 0xFF, 0xFF, 0xB3);              // tertiary label (70 %)
    p[SecondaryLabel] = QColor(0xEB, 0xF0, 0xF7, 0x99); // 60 %
    p[Background] = QColor(0x0E, 0x1A, 0x2B);
    p[GroupedBackground] = QColor(0x14, 0x23, 0x38);  // grouped background
    p[Fill] = QColor(0xFF, 0xFF, 0xFF, 0x24);         // control fills, search field (14 %)
    p[12] = QColor(0xFF, 0xFF, 0xFF, 0x14);           // secondary fill (8 %)
    p[Separator] = QColor(0xFF, 0xFF, 0xFF, 0x29);    // separators (16 %)
    p[Scrim] = QColor(0x00, 0x00, 0x00, 0x66);        // scrim behind sheets
    p[PlaceholderBase] = QColor(0x3A, 0x4A, 0x60);    // placeholder base
    p[PlaceholderShine] = QColor(0x52, 0x63, 0x7A);   // placeholder shine
    p[Highlight] = QColor(0xFF, 0xFF, 0xFF, 0x33);    // selection (20 %)
    p[Link] = QColor(0x0A, 0x84, 0xFF);               // links
    p[19] = QColor(0xFF, 0x9F, 0x0A);                 // warnings
    p[PressOverlay] = QColor(0xFF, 0xFF, 0xFF, 0x1F); // a pressed control (12 %)
    p[Label] = QColor(0xFF, 0xFF, 0xFF);
    p[22] = QColor(0x0B, 0x14, 0x22, 0xCC); // bars over content
    p[Shadow] = QColor(0x00, 0x00, 0x00);
    return p;
}

QColor AppThemeManager::color(int semanticNumber) const {
    if (semanticNumber < 0 || semanticNumber >= kPaletteSize)
        return m_palette[Label];
    return m_palette[std::size_t(semanticNumber)];
}

QColor AppThemeManager::blue() const {
    return QColor(0x0A, 0x84, 0xFF);
}
QColor AppThemeManager::onMedia() const {
    return QColor(0xFF, 0xFF, 0xFF);
}
QColor AppThemeManager::onMediaSecondary() const {
    return QColor(0xFF, 0xFF, 0xFF, 0xB3);
}
// Dark enough to carry white text over a bright sunny still, light enough that the clip shows through.
QColor AppThemeManager::cardBackground() const {
    return QColor(0x10, 0x1C, 0x2E, 0x59);
}
QColor AppThemeManager::cardBorder() const {
    return QColor(0xFF, 0xFF, 0xFF, 0x26);
}
QColor AppThemeManager::textShadow() const {
    return QColor(0x00, 0x00, 0x00, 0x59);
}

QFont AppThemeManager::font(qreal pointSize, int weight) const {
    QFont f = QGuiApplication::font();
    f.setPixelSize(std::max(1, qRound(pointSize)));
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return f;
}

QUrl AppThemeManager::stillImage(const QString& name) const {
    return name.isEmpty() ? QUrl() : present::resourceUrl(present::ResourceKind::still, name);
}

QUrl AppThemeManager::cardImage(const QString& name) const {
    return name.isEmpty() ? QUrl() : present::resourceUrl(present::ResourceKind::card, name);
}

void AppThemeManager::setIsTablet(bool value) {
    if (m_isTablet == value)
        return;
    m_isTablet = value;
    emit isTabletChanged();
}

void AppThemeManager::applyControlPalette(QObject* item) {
    if (!item)
        return;
    const auto apply = [this, item] {
        // An item's palette is created on first read; its roles are plain colour properties.
        auto* palette = item->property("palette").value<QObject*>();
        if (!palette)
            return;
        const std::pair<const char*, QColor> roles[] = {
            {"window", raisedSurface()},
            {"windowText", label()},
            {"base", raisedSurface()},
            {"alternateBase", raisedSurfacePressed()},
            {"text", label()},
            {"button", raisedSurfacePressed()},
            {"buttonText", label()},
            {"brightText", label()},
            {"highlight", tint()},
            {"highlightedText", background()},
            {"light", raisedSurfacePressed()},
            {"midlight", placeholderBase()},
            {"mid", placeholderBase()},
            {"dark", groupedBackground()},
            {"shadow", shadow()},
            {"toolTipBase", raisedSurface()},
            {"toolTipText", label()},
            {"placeholderText", secondaryLabel()},
            {"link", link()},
        };
        for (const auto& [role, value] : roles)
            palette->setProperty(role, value);
    };
    apply();
    connect(this, &AppThemeManager::themeChanged, item, apply);
}

void AppThemeManager::setPalette(const std::array<QColor, kPaletteSize>& palette) {
    if (palette == m_palette)
        return;
    m_palette = palette;
    emit themeChanged();
}

} // namespace kivo::design
