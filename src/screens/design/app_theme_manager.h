#pragma once
// The design system's theme (singleton `Theme` of module "Kivo.Design"): one fixed palette addressed by
// semantic colour number, each number in use also a named colour property (screens read colours by
// name, never by number), the named fonts, the device checks and the loading-placeholder defaults. The
// screens sit over a looping weather clip, so the palette is a dark one with white text; colours for
// text over the clip are separate properties, as they must stay legible whatever the clip shows.
//
// Sizes are design points, drawn as logical pixels, so a 390-point-wide phone layout fills a 390-pixel
// window whatever the screen's dots per inch.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <array>

class QJSEngine;
class QQmlEngine;

namespace kivo::design {

class AppThemeManager : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(QColor tint READ tint NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY themeChanged)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY themeChanged)
    Q_PROPERTY(QColor pressOverlay READ pressOverlay NOTIFY themeChanged)
    Q_PROPERTY(QColor label READ label NOTIFY themeChanged)
    Q_PROPERTY(QColor positive READ positive NOTIFY themeChanged)
    Q_PROPERTY(QColor raisedSurface READ raisedSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor raisedSurfacePressed READ raisedSurfacePressed NOTIFY themeChanged)
    Q_PROPERTY(QColor groupedBackground READ groupedBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY themeChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY themeChanged)
    Q_PROPERTY(QColor placeholderBase READ placeholderBase NOTIFY themeChanged)
    Q_PROPERTY(QColor placeholderShine READ placeholderShine NOTIFY themeChanged)
    Q_PROPERTY(QColor link READ link NOTIFY themeChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY themeChanged)
    Q_PROPERTY(QColor blue READ blue NOTIFY themeChanged)
    Q_PROPERTY(QColor onMedia READ onMedia NOTIFY themeChanged)
    Q_PROPERTY(QColor onMediaSecondary READ onMediaSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor textShadow READ textShadow NOTIFY themeChanged)

    Q_PROPERTY(QFont title2Bold READ title2Bold NOTIFY themeChanged)
    Q_PROPERTY(QFont title3 READ title3 NOTIFY themeChanged)
    Q_PROPERTY(QFont largeTitle READ largeTitle NOTIFY themeChanged)
    Q_PROPERTY(QFont headlineSemibold READ headlineSemibold NOTIFY themeChanged)
    Q_PROPERTY(QFont body READ body NOTIFY themeChanged)
    Q_PROPERTY(QFont bodySemibold READ bodySemibold NOTIFY themeChanged)
    Q_PROPERTY(QFont subheadline READ subheadline NOTIFY themeChanged)
    Q_PROPERTY(QFont subheadlineSemibold READ subheadlineSemibold NOTIFY themeChanged)
    Q_PROPERTY(QFont subheadlineMedium READ subheadlineMedium NOTIFY themeChanged)
    Q_PROPERTY(QFont footnoteSemibold READ footnoteSemibold NOTIFY themeChanged)

    Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY isTabletChanged)
    Q_PROPERTY(bool isNewestPlatform READ isNewestPlatform CONSTANT)
    Q_PROPERTY(int shimmerRowHeight READ shimmerRowHeight CONSTANT)
    Q_PROPERTY(int shimmerPadding READ shimmerPadding CONSTANT)
    Q_PROPERTY(int cornerRadius READ cornerRadius CONSTANT)

public:
    // The semantic colour numbers the screens and the control palette use, each read by name.
    enum SemanticColor {
        Tint = 0,
        Positive = 4,
        RaisedSurface = 5,
        RaisedSurfacePressed = 6,
        SecondaryLabel = 8,
        Background = 9,
        GroupedBackground = 10,
        Fill = 11,
        Separator = 13,
        Scrim = 14,
        PlaceholderBase = 15,
        PlaceholderShine = 16,
        Highlight = 17,
        Link = 18,
        PressOverlay = 20,
        Label = 21,
        Shadow = 23,
    };
    Q_ENUM(SemanticColor)
    static constexpr int kPaletteSize = 24;

    explicit AppThemeManager(QObject* parent = nullptr);

    // The process's theme, shared by every engine (the window's tint and the screens agree).
    static AppThemeManager& shared();
    // What QML's singleton lookup calls: the shared instance, kept owned by C++.
    static AppThemeManager* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The colour of a semantic number; a number outside the palette gives the label colour, so a screen
    // asking for a role this palette lacks still draws legibly.
    Q_INVOKABLE QColor color(int semanticNumber) const;

    QColor tint() const { return color(Tint); }
    QColor secondaryLabel() const { return color(SecondaryLabel); }
    QColor background() const { return color(Background); }
    QColor fill() const { return color(Fill); }
    QColor highlight() const { return color(Highlight); }
    QColor pressOverlay() const { return color(PressOverlay); }
    QColor label() const { return color(Label); }
    QColor positive() const { return color(Positive); }
    QColor raisedSurface() const { return color(RaisedSurface); }
    QColor raisedSurfacePressed() const { return color(RaisedSurfacePressed); }
    QColor groupedBackground() const { return color(GroupedBackground); }
    QColor separator() const { return color(Separator); }
    QColor scrim() const { return color(Scrim); }
    QColor placeholderBase() const { return color(PlaceholderBase); }
    QColor placeholderShine() const { return color(PlaceholderShine); }
    QColor link() const { return color(Link); }
    QColor shadow() const { return color(Shadow); }
    QColor blue() const;
    QColor onMedia() const;
    QColor onMediaSecondary() const;
    QColor cardBackground() const;
    QColor cardBorder() const;
    QColor textShadow() const;

    // Gives the standard controls under `item`, and the popups, menus and dialogs they open (which take
    // their colours from the item that opens them), the theme's colours instead of the style's light
    // defaults, and keeps them so across theme changes. Every screen root calls it once.
    Q_INVOKABLE void applyControlPalette(QObject* item);

    // A font of the system family at `pointSize` design points and a QFont::Weight value (100 to 900).
    Q_INVOKABLE QFont font(qreal pointSize, int weight) const;
    QFont title2Bold() const { return font(22, QFont::Bold); }
    QFont title3() const { return font(20, QFont::Normal); }
    QFont largeTitle() const { return font(34, QFont::Normal); }
    QFont headlineSemibold() const { return font(17, QFont::DemiBold); }
    QFont body() const { return font(17, QFont::Normal); }
    QFont bodySemibold() const { return font(17, QFont::DemiBold); }
    QFont subheadline() const { return font(15, QFont::Normal); }
    QFont subheadlineSemibold() const { return font(15, QFont::DemiBold); }
    QFont subheadlineMedium() const { return font(15, QFont::Medium); }
    QFont footnoteSemibold() const { return font(13, QFont::DemiBold); }

    // The URLs of the artwork the condition catalogue names: a home still, a saved-place card image. An
    // empty name gives an empty URL.
    Q_INVOKABLE QUrl stillImage(const QString& name) const;
    Q_INVOKABLE QUrl cardImage(const QString& name) const;

    // A window wider than this many points is laid out as a tablet.
    static constexpr qreal kTabletMinimumWidth = 700;
    Q_INVOKABLE bool isTabletWidth(qreal width) const { return width > kTabletMinimumWidth; }
    bool isTablet() const { return m_isTablet; }
    void setIsTablet(bool value);
    bool isNewestPlatform() const { return true; }
    int shimmerRowHeight() const { return 20; }
    int shimmerPadding() const { return 16; }
    int cornerRadius() const { return 16; }

    // Replaces the palette (a theme switch); announced through themeChanged(). Fonts do not change.
    void setPalette(const std::array<QColor, kPaletteSize>& palette);
    static std::array<QColor, kPaletteSize> defaultPalette();

signals:
    void themeChanged();
    void isTabletChanged();

private:
    std::array<QColor, kPaletteSize> m_palette;
    bool m_isTablet = false;
};

} // namespace kivo::design
