// Every screen laid out in every shipped language at phone and tablet size, offscreen, over the real home
// view model and the local gateway in-process: no shown text may be cut (elided, too long for its box, or
// a word split over two lines), no two texts of one row may run into each other, and no shown item may
// stick out of its window, of the item that clips it or of the card or dialog it sits on. Longer French
// and German words are what break layouts sized for English, so each screen is loaded once per language
// and size.

#include "app_qml_modules.h"
#include "app_theme_manager.h"
#include "home/home_test_bench.h"
#include "screen.h"
#include "present/language_manager.h"

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTextOption>

using namespace kivo;

namespace {

const platform::GeoCoordinate kLisbon{38.7223, -9.1393};
constexpr qreal kTolerance = 0.5;

// One screen: the QML that builds it and what to do once it is shown.
struct ScreenCase {
    const char* qml;
    // The one required property of the screen's root: "viewModel", "preferences" or none.
    const char* input;
    // Run after the screen is shown; answers once the screen reached the state to check.
    std::function<bool(QQuickItem* root, home::HomeViewModel& vm)> open;
};

const char* kHome = R"(
import QtQuick
import Kivo.App
HomeRoot { anchors.fill: parent }
)";

const char* kLocations = R"(
import QtQuick
import Kivo.Places
LocationsView { anchors.fill: parent }
)";

const char* kSettings = R"(
import QtQuick
import Kivo.Settings
import Kivo.Present
SettingsView {
    anchors.fill: parent
    language: Language.language
    languages: Language.availableLanguages.map(
        (code) => ({ code: code, name: Qt.locale(code).nativeLanguageName || code }))
    openMeteoData: true
}
)";

const char* kWelcome = R"(
import QtQuick
import Kivo.App
Item { anchors.fill: parent; WelcomePage {} }
)";

QList<QQuickItem*> named(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << named(child, name);
    }
    return found;
}

QQuickItem* firstNamed(QQuickItem* root, const char* name) {
    const auto found = named(root, QLatin1String(name));
    return found.isEmpty() ? nullptr : found.first();
}

// Whether every animation under the item tree that ends has ended (endless ones, as a shimmer's, run on).
void collectObjects(QObject* object, QList<QObject*>& out) {
    for (QObject* child : object->children()) {
        out << child;
        collectObjects(child, out);
    }
}

bool animationsDone(QQuickItem* root) {
    QList<QObject*> objects;
    collectObjects(root, objects);
    QList<QQuickItem*> items{root};
    for (int i = 0; i < items.size(); ++i) {
        items << items[i]->childItems();
        collectObjects(items[i], objects);
    }
    for (QObject* object : std::as_const(objects)) {
        if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool() &&
            object->property("loops").toInt() != -1)
            return false;
    }
    return true;
}

QString describe(QQuickItem* item) {
    QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                : item->objectName();
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.toString().left(40));
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->objectName().isEmpty()) {
            name += QStringLiteral(" in ") + up->objectName();
            break;
        }
    }
    return name;
}

QString rectText(const QRectF& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool inside(const QRectF& inner, const QRectF& outer) {
    return inner.left() >= outer.left() - kTolerance && inner.top() >= outer.top() - kTolerance &&
           inner.right() <= outer.right() + kTolerance && inner.bottom() <= outer.bottom() + kTolerance;
}

// Where a text's glyphs are drawn, in the item's coordinates: its painted size placed by its alignment.
QRectF paintedRect(QQuickItem* text) {
    const qreal w = text->property("contentWidth").toReal();
    const qreal h = text->property("contentHeight").toReal();
    const qreal left = text->property("leftPadding").toReal();
    const qreal right = text->property("rightPadding").toReal();
    const qreal top = text->property("topPadding").toReal();
    const qreal bottom = text->property("bottomPadding").toReal();
    const int h_align = text->property("effectiveHorizontalAlignment").toInt();
    const int v_align = text->property("verticalAlignment").toInt();
    const qreal room_w = text->width() - left - right;
    const qreal room_h = text->height() - top - bottom;
    qreal x = left;
    if (h_align & Qt::AlignRight)
        x = left + room_w - w;
    else if (h_align & Qt::AlignHCenter)
        x = left + (room_w - w) / 2;
    qreal y = top;
    if (v_align & Qt::AlignBottom)
        y = top + room_h - h;
    else if (v_align & Qt::AlignVCenter)
        y = top + (room_h - h) / 2;
    return QRectF(x, y, w, h);
}

// What an item must lie within, in scene coordinates: the window, the content of the nearest enclosing
// flickable, the nearest item that clips, or the nearest surface (a filled rectangle: a card, a dialog).
// What lies wholly outside a clipping item is hidden by it; what lies outside a surface is drawn on
// whatever is behind it.
struct Bound {
    QRectF rect;
    bool hides = false;
};

// A shown text and where its glyphs are, for the check that no two texts of one row overlap.
struct ShownText {
    QQuickItem* item;
    QRectF rect;
};

bool isSurface(QQuickItem* item) {
    if (!item->inherits("QQuickRectangle") || item->width() <= 0 || item->height() <= 0 ||
        item->childItems().isEmpty())
        return false;
    return item->property("color").value<QColor>().alpha() > 0 ||
           item->property("gradient").value<QObject*>() != nullptr;
}

void check(QQuickItem* item, Bound bound, QStringList& faults, QList<ShownText>& texts) {
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const bool isText = item->inherits("QQuickText");
    const QString text = isText ? item->property("text").toString() : QString();
    if (isText) {
        if (item->property("truncated").toBool())
            faults << QStringLiteral("cut text: %1").arg(describe(item));
        const qreal contentWidth = item->property("contentWidth").toReal();
        const qreal room =
            item->width() - item->property("leftPadding").toReal() - item->property("rightPadding").toReal();
        if (!text.isEmpty() && contentWidth > room + kTolerance)
            faults << QStringLiteral("text wider than its box (%1 > %2): %3")
                          .arg(contentWidth)
                          .arg(room)
                          .arg(describe(item));
        // Wrapping at any character splits a word that does not fit its line.
        const int wrap = item->property("wrapMode").toInt();
        if ((wrap == QTextOption::WrapAnywhere || wrap == QTextOption::WrapAtWordBoundaryOrAnywhere) &&
            item->property("lineCount").toInt() > 1) {
            const QFontMetricsF metrics(item->property("font").value<QFont>());
            const QStringList words =
                text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            for (const QString& word : words)
                if (metrics.horizontalAdvance(word) > room + kTolerance)
                    faults
                        << QStringLiteral("word split over two lines (\"%1\"): %2").arg(word, describe(item));
        }
    }
    // A clipping ancestor hides what lies wholly outside it: nothing there is shown.
    if (bound.hides && !rect.isEmpty() && !rect.intersects(bound.rect))
        return;
    QRectF shown = rect;
    if (!text.isEmpty()) {
        const QRectF glyphs = item->mapRectToScene(paintedRect(item));
        shown = shown.united(glyphs);
        texts << ShownText{item, glyphs};
    }
    // An item covering the whole of what clips it is a backdrop or a frame cut to that shape on purpose
    // (a card's rounded-corner mask): nothing it shows is lost.
    const bool backdrop = !isText && inside(bound.rect, shown);
    if (!shown.isEmpty() && !backdrop && !inside(shown, bound.rect))
        faults
            << QStringLiteral("outside %1: %2 %3").arg(rectText(bound.rect), describe(item), rectText(shown));

    Bound childBound = bound;
    if (item->clip())
        childBound = {rect.intersected(bound.rect), true};
    else if (isSurface(item))
        childBound = {rect.intersected(bound.rect), bound.hides};
    if (item->inherits("QQuickFlickable")) {
        // What scrolls is checked against the content it scrolls in, not against the visible part.
        auto* content = item->property("contentItem").value<QQuickItem*>();
        const QRectF area(item->property("originX").toReal(), item->property("originY").toReal(),
                          item->property("contentWidth").toReal(), item->property("contentHeight").toReal());
        if (content) {
            const Bound contentBound{content->mapRectToScene(area).united(rect), false};
            for (QQuickItem* child : item->childItems())
                check(child, child == content ? contentBound : childBound, faults, texts);
            return;
        }
    }
    for (QQuickItem* child : item->childItems())
        check(child, childBound, faults, texts);
}

// Texts of one row or cell (close relatives in the item tree) that are drawn over each other: a label
// running into its value.
void checkOverlaps(const QList<ShownText>& texts, QStringList& faults) {
    constexpr int kRelated = 3; // levels up to the common ancestor
    const auto ancestors = [](QQuickItem* item) {
        QList<QQuickItem*> up;
        for (QQuickItem* at = item->parentItem(); at && up.size() < kRelated; at = at->parentItem())
            up << at;
        return up;
    };
    for (int i = 0; i < texts.size(); ++i) {
        const QList<QQuickItem*> mine = ancestors(texts[i].item);
        for (int j = i + 1; j < texts.size(); ++j) {
            const QRectF overlap = texts[i].rect.intersected(texts[j].rect);
            if (overlap.width() <= 1 || overlap.height() <= 1)
                continue;
            const QList<QQuickItem*> theirs = ancestors(texts[j].item);
            if (std::any_of(mine.begin(), mine.end(), [&](QQuickItem* a) { return theirs.contains(a); }))
                faults << QStringLiteral("texts overlap: %1 / %2")
                              .arg(describe(texts[i].item), describe(texts[j].item));
        }
    }
}

} // namespace

class ScreenLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void noTextIsCutAndNothingSticksOut_data();
    void noTextIsCutAndNothingSticksOut();

private:
    std::unique_ptr<test::HomeBench> m_bench;
    std::unique_ptr<QQmlEngine> m_engine;
    QMap<QString, ScreenCase> m_screens;
};

void ScreenLayoutTest::initTestCase() {
    m_bench = std::make_unique<test::HomeBench>();
    m_bench->savePlaces({QStringLiteral("Paris"), QStringLiteral("Reykjavik")});
    home::HomeViewModel& vm = m_bench->startAt(kLisbon);
    QVERIFY(vm.hasCompletedInitialWeatherLoad());
    m_engine = std::make_unique<QQmlEngine>();

    auto homeShown = [](QQuickItem* root, home::HomeViewModel&) {
        return QTest::qWaitFor([&] {
            const auto names = named(root, QStringLiteral("placeName"));
            return std::any_of(names.begin(), names.end(), [](QQuickItem* name) {
                return name->isVisible() && !name->property("text").toString().isEmpty();
            });
        });
    };
    auto openScreen = [homeShown](const char* name) {
        return [homeShown, name](QQuickItem* root, home::HomeViewModel& vm) {
            if (!homeShown(root, vm))
                return false;
            QMetaObject::invokeMethod(root, "openScreen",
                                      Q_ARG(QVariant, QVariant::fromValue(*Screen::fromLinkName(name))));
            const char* sheet = QByteArray(name).startsWith("daily") ? "dailySheet" : "hourlySheet";
            return QTest::qWaitFor([&] {
                QQuickItem* opened = firstNamed(root, sheet);
                return opened && opened->property("opened").toBool() && animationsDone(root);
            });
        };
    };
    m_screens = {
        {QStringLiteral("home"), {kHome, "viewModel", homeShown}},
        {QStringLiteral("daily"), {kHome, "viewModel", openScreen("daily:3")}},
        {QStringLiteral("hourly"), {kHome, "viewModel", openScreen("hourly:0")}},
        {QStringLiteral("prompt"),
         {kHome, "viewModel",
          [homeShown](QQuickItem* root, home::HomeViewModel& vm) {
              root->setProperty("locationQuestionOpen", true);
              return homeShown(root, vm);
          }}},
        {QStringLiteral("limitAlert"),
         {kHome, "viewModel",
          [homeShown](QQuickItem* root, home::HomeViewModel& vm) {
              vm.setShowSavedLocationLimitAlert(true);
              return homeShown(root, vm);
          }}},
        {QStringLiteral("locations"),
         {kLocations, "viewModel",
          [](QQuickItem* root, home::HomeViewModel&) {
              return QTest::qWaitFor([&] { return animationsDone(root); });
          }}},
        {QStringLiteral("permissionAlert"),
         {kLocations, "viewModel",
          [](QQuickItem* root, home::HomeViewModel& vm) {
              vm.setShowAlertToRedirectToSettings(true);
              return QTest::qWaitFor([&] { return firstNamed(root, "permissionAlert")->isVisible(); });
          }}},
        {QStringLiteral("settings"),
         {kSettings, "preferences",
          [](QQuickItem* root, home::HomeViewModel&) {
              return QTest::qWaitFor([&] { return animationsDone(root); });
          }}},
        {QStringLiteral("units"),
         {kSettings, "preferences",
          [](QQuickItem* root, home::HomeViewModel&) {
              QMetaObject::invokeMethod(root, "openUnits");
              return QTest::qWaitFor([&] {
                  QQuickItem* page = firstNamed(root, "editUnitView");
                  return page && page->isVisible() && animationsDone(root);
              });
          }}},
        {QStringLiteral("unitMenu"),
         {kSettings, "preferences",
          [](QQuickItem* root, home::HomeViewModel&) {
              QMetaObject::invokeMethod(root, "openUnits");
              if (!QTest::qWaitFor([&] { return firstNamed(root, "unitRow1") && animationsDone(root); }))
                  return false;
              QQuickItem* picker = firstNamed(firstNamed(root, "unitRow1"), "unitPicker");
              auto* popup = picker->property("popup").value<QObject*>();
              QMetaObject::invokeMethod(popup, "open");
              return QTest::qWaitFor([&] {
                  return popup->property("opened").toBool() && animationsDone(root->window()->contentItem());
              });
          }}},
        {QStringLiteral("welcome"),
         {kWelcome, nullptr,
          [](QQuickItem* root, home::HomeViewModel&) {
              return QTest::qWaitFor([&] { return animationsDone(root); });
          }}},
    };
}

void ScreenLayoutTest::cleanupTestCase() {
    present::LanguageManager::shared().setLanguage(QStringLiteral("en"));
    design::AppThemeManager::shared().setIsTablet(false);
    m_engine.reset();
    m_bench.reset();
}

void ScreenLayoutTest::noTextIsCutAndNothingSticksOut_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    const QStringList screens{"home",     "daily",   "hourly", "locations",  "settings",       "units",
                              "unitMenu", "welcome", "prompt", "limitAlert", "permissionAlert"};
    for (const QString& screen : screens)
        for (const char* language : {"en", "fr", "de"})
            for (const QSize size : {QSize(390, 844), QSize(1024, 768)})
                QTest::addRow("%s-%s-%dx%d", qPrintable(screen), language, size.width(), size.height())
                    << screen << QString::fromLatin1(language) << size;
}

void ScreenLayoutTest::noTextIsCutAndNothingSticksOut() {
    QFETCH(QString, screen);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    present::LanguageManager::shared().setLanguage(language);
    QCOMPARE(present::LanguageManager::shared().language(), language);
    design::AppThemeManager::shared().setIsTablet(size.width() > 700);
    home::HomeViewModel& vm = *m_bench->viewModel;
    vm.setShowSavedLocationLimitAlert(false);
    vm.setShowAlertToRedirectToSettings(false);
    vm.setActiveTabIndex(0);

    const ScreenCase& shown = m_screens[screen];
    QQuickWindow window;
    window.resize(size);
    QQmlComponent component(m_engine.get());
    component.setData(shown.qml, QUrl());
    QVariantMap input;
    if (shown.input == QByteArray("viewModel"))
        input.insert(QStringLiteral("viewModel"), QVariant::fromValue(&vm));
    else if (shown.input)
        input.insert(QString::fromLatin1(shown.input), QVariant::fromValue(m_bench->storage.get()));
    std::unique_ptr<QObject> created(component.createWithInitialProperties(input));
    QVERIFY2(created, qPrintable(component.errorString()));
    auto* root = qobject_cast<QQuickItem*>(created.get());
    root->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(shown.open(root, vm), "the screen did not reach the state to check");

    QStringList faults;
    QList<ShownText> texts;
    check(window.contentItem(), {QRectF(QPointF(0, 0), QSizeF(size)), false}, faults, texts);
    checkOverlaps(texts, faults);
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "))));
}

QTEST_MAIN(ScreenLayoutTest)
#include "screen_layout_test.moc"
