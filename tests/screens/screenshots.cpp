// Grabs the home screen (with its fallback-place, no-places and load-failed states and a failed refresh's
// message) and the detail sheets to PNG files,
// for looking at the layout: the screens over
// the real view model and the local gateway in-process, at phone size (390×844) unless told otherwise.
//   screens_screenshots [OUTPUT_DIR] [WIDTHxHEIGHT] [LANGUAGE]     (default: screenshots/, 390x844, en)
// A language other than English ("fr", "de") is added to every file name.

#include "gated_weather_repo.h"
#include "home_test_bench.h"
#include "present/language_manager.h"
#include "screen_support.h"

#include <QDir>
#include <QGuiApplication>

Q_IMPORT_QML_PLUGIN(Kivo_HomePlugin)

using namespace kivo;
using namespace kivo::test;
using Status = platform::LocationAuthorizationStatus;

namespace {

bool save(QQuickView& view, const QString& dir, const QString& name) {
    QTest::qWait(700); // let images load and animations settle
    const QImage image = view.grabWindow();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        qWarning("cannot write %s", qPrintable(path));
        return false;
    }
    qInfo("%s", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QSize size(390, 844);
    if (argc > 2) {
        const QStringList parts = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
        if (parts.size() == 2)
            size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    QDir().mkpath(dir);
    QString suffix =
        size == QSize(390, 844) ? QString() : QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
    if (argc > 3) {
        present::LanguageManager::shared().setLanguage(QString::fromLatin1(argv[3]));
        if (present::LanguageManager::shared().language() != QStringLiteral("en"))
            suffix += QLatin1Char('-') + present::LanguageManager::shared().language();
    }

    HomeBench bench;
    bench.savePlaces({QStringLiteral("Paris"), QStringLiteral("Reykjavik")});
    home::HomeViewModel& vm = bench.start(Status::authorizedWhenInUse);
    bench.positions->deliver({38.7223, -9.1393});
    bench.settle();

    auto view = showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Home/HomeView.qml")),
                        {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, size);
    if (!view)
        return 1;
    QQuickItem* home = view->rootObject();
    bool ok = save(*view, dir, QStringLiteral("home") + suffix);

    // Scrolled down to the day list and the tiles.
    if (auto* page = findItem(*view, "weatherForecastView")) {
        page->setProperty("contentY", 520);
        ok = save(*view, dir, QStringLiteral("home-scrolled") + suffix) && ok;
        page->setProperty("contentY", 0);
    }
    vm.setActiveTabIndex(1);
    ok = save(*view, dir, QStringLiteral("home-page2") + suffix) && ok;
    vm.setActiveTabIndex(0);

    bench.connectivity->setOnline(false);
    vm.setShouldShowNoInternetView(true);
    ok = save(*view, dir, QStringLiteral("offline") + suffix) && ok;
    bench.connectivity->setOnline(true);
    vm.setShouldShowNoInternetView(false);

    QMetaObject::invokeMethod(home, "openDaily", Q_ARG(QVariant, 0), Q_ARG(QVariant, 3));
    ok = save(*view, dir, QStringLiteral("daily-day3") + suffix) && ok;
    QMetaObject::invokeMethod(findItem(*view, "dailySheet"), "close");
    QTest::qWait(400);
    QMetaObject::invokeMethod(home, "openHourly", Q_ARG(QVariant, 0), Q_ARG(QVariant, 0));
    ok = save(*view, dir, QStringLiteral("hourly-first") + suffix) && ok;
    QMetaObject::invokeMethod(findItem(*view, "hourlySheet"), "close");
    QTest::qWait(400);

    vm.setShowSavedLocationLimitAlert(true);
    ok = save(*view, dir, QStringLiteral("limit-alert") + suffix) && ok;
    vm.setShowSavedLocationLimitAlert(false);

    // A pull-to-refresh the gateway failed: the page as it was, with the brief message at the foot.
    bench.setFaults("status=all:500");
    bench.refresh();
    vm.applyPendingWeatherRefresh();
    ok = save(*view, dir, QStringLiteral("refresh-failed") + suffix) && ok;
    bench.setFaults("reset");
    bench.scheduler.advance(home::HomeViewModel::kTransientMessageLifetime);
    view.reset();

    // The loading state: a second start whose weather answers are held back.
    HomeBench loadingBench;
    auto gated = std::make_shared<GatedWeatherRepo>(loadingBench.weatherRepo);
    home::HomeViewModel& loadingVm = loadingBench.start(Status::authorizedWhenInUse, gated);
    loadingBench.positions->deliver({38.7223, -9.1393});
    for (int waited = 0; gated->waiting() == 0 && waited < 10000; waited += 10)
        QTest::qWait(10);
    loadingBench.drain();
    auto loadingView = showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Home/HomeView.qml")),
                               {{QStringLiteral("viewModel"), QVariant::fromValue(&loadingVm)}}, size);
    if (!loadingView)
        return 1;
    ok = save(*loadingView, dir, QStringLiteral("loading") + suffix) && ok;
    gated->openAll();
    loadingBench.settle();
    loadingView.reset();

    // Location use refused with nothing saved: the fallback place, saying why it is there.
    {
        HomeBench fallbackBench;
        home::HomeViewModel& fallbackVm = fallbackBench.start(Status::denied);
        fallbackBench.settle();
        fallbackVm.setShowSearch(false);
        auto fallbackView =
            showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Home/HomeView.qml")),
                    {{QStringLiteral("viewModel"), QVariant::fromValue(&fallbackVm)}}, size);
        if (!fallbackView)
            return 1;
        ok = save(*fallbackView, dir, QStringLiteral("fallback-place") + suffix) && ok;
    }

    // Location use granted but the position cannot be had, and nothing saved: the page that leads to a place.
    {
        HomeBench noFixBench;
        home::HomeViewModel& noFixVm = noFixBench.start(Status::authorizedWhenInUse);
        noFixBench.positions->fail();
        noFixBench.settle();
        auto noFixView = showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Home/HomeView.qml")),
                                 {{QStringLiteral("viewModel"), QVariant::fromValue(&noFixVm)}}, size);
        if (!noFixView)
            return 1;
        ok = save(*noFixView, dir, QStringLiteral("no-places") + suffix) && ok;
    }

    // No page at all because the saved places could not be loaded: the problem page and its ways on.
    {
        gatewaysim::GatewayOptions options;
        options.faults.apply("status", "list:500", nullptr);
        options.faults.apply("status", "coordinates:500", nullptr);
        HomeBench failedBench(options);
        home::HomeViewModel& failedVm = failedBench.start(Status::denied);
        failedBench.settle();
        failedVm.setShowSearch(false);
        auto failedView = showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Home/HomeView.qml")),
                                  {{QStringLiteral("viewModel"), QVariant::fromValue(&failedVm)}}, size);
        if (!failedView)
            return 1;
        ok = save(*failedView, dir, QStringLiteral("load-failed") + suffix) && ok;
    }
    return ok ? 0 : 1;
}
