// The window's home screen loaded offscreen against a real home view model over the local gateway: the
// visible page shows its place name, temperature and condition once the weather is in, and follows the
// view model when the visible page changes.

#include "app_qml_modules.h"
#include "home/home_test_bench.h"
#include "screen.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kivo;
using Status = platform::LocationAuthorizationStatus;

namespace {

const platform::GeoCoordinate kLisbon{38.7223, -9.1393};

const char* kScreen = R"(
import QtQuick
import Kivo.App
HomeRoot { width: 390; height: 844 }
)";

// Every item drawn under `root`, depth first (delegates are visual children, not QObject children).
void collect(QQuickItem* root, QList<QQuickItem*>& out) {
    for (QQuickItem* child : root->childItems()) {
        out << child;
        collect(child, out);
    }
}

// The text of a page's shown header item, by object name and page index.
QString textOf(QQuickItem* root, const char* name, int page) {
    QList<QQuickItem*> all;
    collect(root, all);
    for (QQuickItem* item : all) {
        if (item->objectName() != QLatin1String(name) || !item->isVisible())
            continue;
        QQuickItem* header = item;
        while (header && header->objectName() != QLatin1String("currentWeather"))
            header = header->parentItem();
        if (!header)
            continue;
        QQuickItem* delegate = header;
        while (delegate && !delegate->property("index").isValid())
            delegate = delegate->parentItem();
        if (delegate && delegate->property("index").toInt() == page)
            return item->property("text").toString();
    }
    return QStringLiteral("<none>");
}

} // namespace

class HomeRootTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheVisiblePage();
    void screenNames_data();
    void screenNames();
};

void HomeRootTest::screenNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fromLinks");
    QTest::addColumn<int>("kind"); // -1: no screen
    QTest::addColumn<int>("index");
    QTest::newRow("search") << "search" << true << int(Screen::Search) << 0;
    QTest::newRow("settings") << "settings" << true << int(Screen::Settings) << 0;
    QTest::newRow("units") << "units" << true << int(Screen::Units) << 0;
    QTest::newRow("daily:0") << "daily:0" << true << int(Screen::Daily) << 0;
    QTest::newRow("daily:007") << "daily:007" << true << int(Screen::Daily) << 7;
    QTest::newRow("hourly:999") << "hourly:999" << true << int(Screen::Hourly) << 999;
    QTest::newRow("location setting") << "settings:location" << false << int(Screen::LocationSetting) << 0;
    QTest::newRow("four digits") << "hourly:1000" << true << -1 << 0;
    QTest::newRow("no number") << "hourly:" << true << -1 << 0;
    QTest::newRow("sign") << "daily:+1" << true << -1 << 0;
    QTest::newRow("other digits") << QString::fromUtf8("daily:\u0663") << true << -1 << 0;
    QTest::newRow("prefix only") << "daily" << true << -1 << 0;
    QTest::newRow("upper case") << "Units" << true << -1 << 0;
    QTest::newRow("empty") << "" << true << -1 << 0;
}

// One grammar for links, --open and the view model's request for the location setting; a screen's name
// reads back as a name of the same screen.
void HomeRootTest::screenNames() {
    QFETCH(QString, name);
    QFETCH(bool, fromLinks);
    QFETCH(int, kind);
    QFETCH(int, index);
    const std::optional<Screen> screen = Screen::fromName(name);
    QCOMPARE(screen.has_value(), kind >= 0);
    QCOMPARE(Screen::fromLinkName(name).has_value(), kind >= 0 && fromLinks);
    if (!screen)
        return;
    QCOMPARE(int(screen->kind()), kind);
    QCOMPARE(screen->index(), index);
    QCOMPARE(Screen::fromName(screen->name()), screen);
}

void HomeRootTest::showsTheVisiblePage() {
    test::HomeBench bench;
    bench.savePlaces({QStringLiteral("Paris")});
    home::HomeViewModel& vm = bench.startAt(kLisbon);
    QVERIFY(vm.hasCompletedInitialWeatherLoad());

    QQuickWindow window;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScreen, QUrl());
    std::unique_ptr<QObject> created(
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}));
    QVERIFY2(created, qPrintable(component.errorString()));
    auto* root = qobject_cast<QQuickItem*>(created.get());
    root->setParentItem(window.contentItem());
    window.resize(390, 844);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QVariantMap first = vm.favouriteLocationsModel()->get(0);
    QTRY_COMPARE(textOf(root, "placeName", 0), QStringLiteral("Lisbon"));
    QTRY_COMPARE(textOf(root, "temperature", 0), first.value(QStringLiteral("temperature")).toString());
    QVERIFY(textOf(root, "temperature", 0).endsWith(QStringLiteral("°")));
    QCOMPARE(textOf(root, "conditionText", 0), first.value(QStringLiteral("conditionText")).toString());
    QVERIFY(!textOf(root, "conditionText", 0).isEmpty());

    // The view model moves to the saved place: the pager follows.
    vm.setActiveTabIndex(1);
    QVERIFY(bench.settle());
    QTRY_COMPARE(textOf(root, "placeName", 1), QStringLiteral("Paris"));
    QList<QQuickItem*> all;
    collect(root, all);
    const auto pager = std::find_if(all.begin(), all.end(),
                                    [](QQuickItem* item) { return item->inherits("QQuickListView"); });
    QVERIFY(pager != all.end());
    QTRY_COMPARE((*pager)->property("currentIndex").toInt(), 1);
    created.reset();
}

QTEST_MAIN(HomeRootTest)
#include "home_root_test.moc"
