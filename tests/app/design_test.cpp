// The design system as screens use it: the theme's palette and fonts, symbols drawn in the asked colour
// while condition icons keep theirs, and the empty-state view taking input away from what it covers.

#include "app_theme_manager.h"
#include "symbol_image.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

// Links the statically built design plugin in, so the inline QML's "import Kivo.Design" can
// resolve; without it every component below fails to create.
Q_IMPORT_QML_PLUGIN(Kivo_DesignPlugin)

using namespace kivo::design;

namespace {

// The colours drawn (alpha ignored) and whether anything was drawn at all.
struct Drawn {
    // RGB values of the pixels that passed the opacity cut, with alpha dropped, so a red drawn at
    // alpha 230 and one at 255 count as the same colour.
    QSet<QRgb> colours;
    // How many pixels reached alpha 200; a count near zero means the item drew nothing, and then
    // an empty colour set would prove nothing.
    int pixels = 0;
};

// Sizes the item to side by side, paints it once into a fully transparent image, then walks every
// pixel and keeps only the ones opaque enough to carry the drawn colour rather than a blend.
Drawn draw(SymbolImage& item, int side) {
    item.setWidth(side);
    item.setHeight(side);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Untouched pixels keep alpha 0, so they are skipped by the cut below and never add a
    // background colour to the set.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that painting has ended before the pixels are
        // read.
        QPainter painter(&image);
        item.paint(&painter);
    }
    Drawn drawn;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 200) // antialiased edges mix with the background
                continue;
            ++drawn.pixels;
            drawn.colours.insert(qRgb(c.red(), c.green(), c.blue()));
        }
    return drawn;
}

// A phone-sized screen in which a full-size MouseArea counts presses and an EmptyStateView is laid
// on top without anchors; the objectName lets the test find the view, and actions counts its
// action signal.
const char* kCoveredScreen = R"(
import QtQuick
import Kivo.Design
Item {
    width: 390; height: 844
    property int pressesBeneath: 0
    property int actions: 0
    property alias overlay: overlay
    MouseArea { anchors.fill: parent; onPressed: parent.pressesBeneath++ }
    EmptyStateView {
        id: overlay
        objectName: "overlay"
        title: "Checking conditions..."
        message: "Getting the latest forecast for your locations"
        image: "cloud.sun"
        onAction: parent.actions++
    }
}
)";

} // namespace

// Each slot builds its own theme instance or view, so a palette change in one slot cannot leak
// into another; the only shared object used is AppThemeManager::shared() in the empty-state slot.
class DesignTest : public QObject {
    Q_OBJECT
private slots:
    void semanticColours_data();
    void semanticColours();
    void paletteSwitchIsAnnounced();
    void namedFonts_data();
    void namedFonts();
    void artworkLookup_data();
    void artworkLookup();
    void symbolsTakeTheirColour();
    void conditionIconsKeepTheirColours();
    void emptyStateCoversAndEatsInput();
    void standardControlsTakeTheTheme();
};

// Pairs each named colour property with the palette number that theme.color() must return for it;
// for example, tint is entry 0 and label is entry 21. Numbers missing from this table are not
// checked here.
void DesignTest::semanticColours_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("number");
    QTest::newRow("tint") << "tint" << 0;
    QTest::newRow("secondaryLabel") << "secondaryLabel" << 8;
    QTest::newRow("background") << "background" << 9;
    QTest::newRow("fill") << "fill" << 11;
    QTest::newRow("highlight") << "highlight" << 17;
    QTest::newRow("pressOverlay") << "pressOverlay" << 20;
    QTest::newRow("label") << "label" << 21;
    QTest::newRow("positive") << "positive" << 4;
    QTest::newRow("raisedSurface") << "raisedSurface" << 5;
    QTest::newRow("raisedSurfacePressed") << "raisedSurfacePressed" << 6;
    QTest::newRow("groupedBackground") << "groupedBackground" << 10;
    QTest::newRow("separator") << "separator" << 13;
    QTest::newRow("scrim") << "scrim" << 14;
    QTest::newRow("placeholderBase") << "placeholderBase" << 15;
    QTest::newRow("placeholderShine") << "placeholderShine" << 16;
    QTest::newRow("link") << "link" << 18;
    QTest::newRow("shadow") << "shadow" << 23;
}

void DesignTest::semanticColours() {
    QFETCH(QString, property);
    QFETCH(int, number);
    // A fresh instance holds the default palette; the property is looked up by name through the
    // meta-object, which is why the name is passed as Latin-1 bytes.
    AppThemeManager theme;
    QCOMPARE(theme.property(property.toLatin1()).value<QColor>(), theme.color(number));
}

void DesignTest::paletteSwitchIsAnnounced() {
    AppThemeManager theme;
    QSignalSpy changed(&theme, &AppThemeManager::themeChanged);
    // A number the palette lacks still gives a legible colour.
    QCOMPARE(theme.color(-1), theme.label());
    // Past the end falls back exactly as a negative number does, instead of reading out of range.
    QCOMPARE(theme.color(999), theme.label());

    // Setting a palette equal to the current one must stay silent; the spy also shows that the
    // color() reads above emitted nothing.
    auto palette = AppThemeManager::defaultPalette();
    theme.setPalette(palette);
    QCOMPARE(changed.count(), 0);
    // Changing only Tint is enough for exactly one themeChanged, and tint() then reads the new
    // value back.
    palette[AppThemeManager::Tint] = Qt::red;
    theme.setPalette(palette);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(theme.tint(), QColor(Qt::red));
}

void DesignTest::namedFonts_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("weight");
    // Weights are stored as int because the data column is typed int; the test casts font.weight()
    // the same way before comparing.
    QTest::newRow("title2Bold") << "title2Bold" << 22 << int(QFont::Bold);
    QTest::newRow("largeTitle") << "largeTitle" << 34 << int(QFont::Normal);
    QTest::newRow("headlineSemibold") << "headlineSemibold" << 17 << int(QFont::DemiBold);
    QTest::newRow("subheadline") << "subheadline" << 15 << int(QFont::Normal);
    QTest::newRow("subheadlineMedium") << "subheadlineMedium" << 15 << int(QFont::Medium);
    QTest::newRow("footnoteSemibold") << "footnoteSemibold" << 13 << int(QFont::DemiBold);
}

void DesignTest::namedFonts() {
    QFETCH(QString, property);
    QFETCH(int, pixelSize);
    QFETCH(int, weight);
    AppThemeManager theme;
    const QFont font = theme.property(property.toLatin1()).value<QFont>();
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(int(font.weight()), weight);
    // The named font must equal the one font() builds from the same pixel size and weight.
    QCOMPARE(theme.font(pixelSize, weight), font);
}

// Symbols resolve under qrc:/kivo/symbols and condition icons under qrc:/kivo/icons; any name that
// matches neither gives an empty URL and a false flag.
void DesignTest::artworkLookup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isSymbol");
    QTest::newRow("symbol") << "cloud.sun"
                            << "qrc:/kivo/symbols/cloud.sun.svg" << true;
    QTest::newRow("condition icon") << "clearIcon"
                                    << "qrc:/kivo/icons/clearIcon.svg" << false;
    QTest::newRow("unknown") << "no.such.symbol"
                             << "" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    // A name with path parts is not resolved, even though it would reach an existing icon, so only
    // bare names select artwork.
    QTest::newRow("path is not a name") << "../icons/clearIcon"
                                        << "" << false;
}

void DesignTest::artworkLookup() {
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(bool, isSymbol);
    // The flag starts opposite to the expected value, so a passing row proves artworkUrl wrote it
    // rather than leaving it alone.
    bool symbol = !isSymbol;
    QCOMPARE(SymbolImage::artworkUrl(name, &symbol).toString(), url);
    QCOMPARE(symbol, isSymbol);
}

void DesignTest::symbolsTakeTheirColour() {
    SymbolImage item;
    item.setName(QStringLiteral("cloud.sun"));
    QVERIFY(item.isSymbol());
    item.setColor(QColor(255, 0, 0));
    const Drawn drawn = draw(item, 64);
    // More than 50 opaque pixels out of 64 by 64 shows the symbol drew; the set then holds the
    // asked red and nothing else.
    QVERIFY(drawn.pixels > 50);
    QCOMPARE(drawn.colours, QSet<QRgb>{qRgb(255, 0, 0)});
}

void DesignTest::conditionIconsKeepTheirColours() {
    SymbolImage item;
    item.setName(QStringLiteral("partlySunnyIcon"));
    // A non-empty source shows the icon name resolved, so the colour checks below test real
    // drawing.
    QVERIFY(!item.source().isEmpty());
    item.setColor(QColor(255, 0, 0));
    // Untinted, the icon draws in its own colours, so pure red never appears even though a colour
    // is set.
    QVERIFY(!draw(item, 64).colours.contains(qRgb(255, 0, 0)));

    // With tinting on, the same icon draws only in the set colour, just as a symbol does.
    item.setTinted(true);
    QCOMPARE(draw(item, 64).colours, QSet<QRgb>{qRgb(255, 0, 0)});
}

void DesignTest::emptyStateCoversAndEatsInput() {
    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData(kCoveredScreen, QUrl());
    std::unique_ptr<QObject> created(component.create());
    QVERIFY2(created, qPrintable(component.errorString()));
    auto* root = qobject_cast<QQuickItem*>(created.get());
    // Parenting to the view's content item puts the screen into the window, so it is drawn and
    // receives the mouse clicks below.
    root->setParentItem(view.contentItem());
    view.resize(390, 844);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto* overlay = root->findChild<QQuickItem*>(QStringLiteral("overlay"));
    QVERIFY(overlay);
    // The QML gives the overlay no anchors, so its filling the whole screen comes from the view
    // itself.
    QCOMPARE(overlay->width(), root->width());
    QCOMPARE(overlay->height(), root->height());
    // The overlay's fill is the shared theme's background colour.
    QCOMPARE(overlay->property("color").value<QColor>(), AppThemeManager::shared().background());

    // The point lies inside the overlay; a press count still at 0 means the overlay took the press
    // before the MouseArea underneath could.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(root->property("pressesBeneath").toInt(), 0);

    // No action text, no button; with one, the button reports the action.
    auto buttonOf = [&] {
        for (QQuickItem* item : overlay->findChildren<QQuickItem*>())
            if (item->inherits("QQuickButton"))
                return item;
        return static_cast<QQuickItem*>(nullptr);
    };
    QVERIFY(buttonOf());
    QVERIFY(!buttonOf()->isVisible());
    overlay->setProperty("actionText", QStringLiteral("Continue"));
    QVERIFY(buttonOf()->isVisible());
    // The signal is invoked directly rather than through a click, so this checks only that the
    // button's clicked reaches onAction.
    QMetaObject::invokeMethod(buttonOf(), "clicked");
    QCOMPARE(root->property("actions").toInt(), 1);

    // Once hidden, the overlay no longer takes input: the same click reaches the MouseArea and the
    // count becomes 1.
    overlay->setVisible(false);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(root->property("pressesBeneath").toInt(), 1);
}

// A standard control under a themed screen, and the menu it opens, draw in the theme's colours rather
// than the style's light ones.
void DesignTest::standardControlsTakeTheTheme() {
    QQuickView view;
    QQmlComponent component(view.engine());
    // applyControlPalette runs on the root once it is complete, so the Button and the Menu, a
    // popup with its own palette, both get their colours from it.
    component.setData(R"(
import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design
Item {
    width: 390; height: 844
    Component.onCompleted: Theme.applyControlPalette(this)
    property alias button: button
    property alias menu: menu
    Button { id: button; text: "Ok" }
    Menu { id: menu; MenuItem { text: "Km" } }
}
)",
                      QUrl());
    std::unique_ptr<QObject> created(component.create());
    QVERIFY2(created, qPrintable(component.errorString()));
    auto* root = qobject_cast<QQuickItem*>(created.get());
    // The view is never shown; palettes are read straight from the objects, without waiting for
    // the window to appear.
    root->setParentItem(view.contentItem());
    // A separate default instance is the reference, so the comparisons hold only while the theme
    // that QML sees keeps the default palette.
    const AppThemeManager theme;
    const auto roleOf = [](QObject* control, const char* role) {
        // Reads the control's palette object and takes one colour role from it by name.
        return control->property("palette").value<QObject*>()->property(role).value<QColor>();
    };
    auto* button = root->property("button").value<QObject*>();
    auto* menu = root->property("menu").value<QObject*>();
    // Entry 6 is raisedSurfacePressed in the table above, so buttons fill with that colour; menus
    // use entry 5, raisedSurface.
    QCOMPARE(roleOf(button, "button"), theme.color(6));
    QCOMPARE(roleOf(button, "buttonText"), theme.label());
    QCOMPARE(roleOf(menu, "window"), theme.color(5));
    QCOMPARE(roleOf(menu, "windowText"), theme.label());
}

// A full GUI application is required, because the slots create views and paint into images.
QTEST_MAIN(DesignTest)
#include "design_test.moc"
