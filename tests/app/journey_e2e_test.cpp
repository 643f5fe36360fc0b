// The whole app as a person uses it, in this process: the real application core, home composition, scene
// delegate, root controller and window QML, offscreen, driven with mouse and key events against the local
// gateway and a fresh data directory. One long journey: first launch without location access, the
// welcome page, the locations screen, searching and saving places up to the limit, deleting the visible
// last page, switching the temperature unit, going offline and refreshing, and a link from a second
// kivo-weather process handed to this one. A failed step saves the window as a PNG in the build tree and
// names it in the failure message.

#include "app_qml_modules.h"
#include "application.h"
#include "launch_options.h"
#include "root_view_controller.h"
#include "scene_delegate.h"

#include "analytics/analytics_service.h"
#include "platform/analytics_client.h"
#include "platform/connectivity.h"
#include "platform/data_directory.h"
#include "platform/single_instance.h"
#include "support/local_gateway.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

// A loaded two-core machine runs other builds beside this: every wait is generous, and ends as soon as
// its condition holds.
constexpr int kStepMs = 60'000;

// Every item under `root` in the visual tree (delegates included) named `name`.
void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& out) {
    if (!root)
        return;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == name)
            out << child;
        collect(child, name, out);
    }
}

// Whether the item and every ancestor are visible, and it is not faded out.
bool reallyShown(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() == 0.0)
            return false;
    return true;
}

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Whether the item's centre lies inside the window, so a click reaches it.
bool onScreen(QQuickItem* item, QQuickWindow* window) {
    const QPoint at = centreOf(item);
    return at.x() >= 0 && at.y() >= 0 && at.x() < window->width() && at.y() < window->height();
}

QString textOf(QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

} // namespace

// A step waits for its condition (as QTRY_* do) and, when it never comes, fails with the window saved
// as a PNG; the picture is taken only then.
#define JOURNEY_STEP(condition, what)                                                                        \
    do {                                                                                                     \
        if (!QTest::qWaitFor([&] { return static_cast<bool>(condition); }, kStepMs))                         \
            QFAIL(qPrintable(failure(what)));                                                                \
    } while (false)
#define JOURNEY_CHECK(condition, what)                                                                       \
    do {                                                                                                     \
        if (!static_cast<bool>(condition))                                                                   \
            QFAIL(qPrintable(failure(what)));                                                                \
    } while (false)

class JourneyE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aPersonUsesTheWholeApp();

private:
    // ---- the app, put together as kivo-weather's entry does ------------------------------------------
    bool launch();

    // ---- looking and touching --------------------------------------------------------------------------
    QQuickItem* shown(const QString& name) const;
    QList<QQuickItem*> allShown(const QString& name) const;
    QString shownText(const QString& name) const { return textOf(shown(name)); }
    // The text of the item of that name that lies on screen (the visible page's, not a neighbour's).
    QString onScreenText(const QString& name) const {
        for (QQuickItem* item : allShown(name))
            if (onScreen(item, m_scene->window()))
                return textOf(item);
        return QString();
    }
    bool click(QQuickItem* item);
    bool clickShown(const QString& name) { return click(shown(name)); }
    // Clicks what `find` gives until `effect` holds: on the offscreen platform a press now and then
    // reaches nothing, and a person would simply tap again. Only tried again while the effect is absent.
    bool tap(const std::function<QQuickItem*()>& find, const std::function<bool()>& effect);
    bool tap(const QString& name, const std::function<bool()>& effect) {
        return tap([this, name] { return shown(name); }, effect);
    }
    // The window saved as a PNG in the build tree; the message says where.
    QString failure(const QString& step);

    // ---- steps used more than once ---------------------------------------------------------------------
    // The result row reading `name` (typed prefix + rest) in `region`, when shown.
    QQuickItem* resultRow(const QString& name, const QString& region) const;
    QStringList resultLabels() const;
    int pageCount() const;
    QString visiblePlaceName() const;
    void typeInSearch(const QString& keyword);

    QTemporaryDir m_data;
    QTemporaryDir m_runtime;
    std::unique_ptr<test::LocalGateway> m_gateway;
    std::shared_ptr<std::atomic<bool>> m_network = std::make_shared<std::atomic<bool>>(true);
    platform::AnalyticsClient m_analyticsClient;
    std::unique_ptr<platform::SingleInstance> m_instance;
    std::unique_ptr<Application> m_app;
    SceneDelegate* m_scene = nullptr; // the application's
    int m_shots = 0;
};

void JourneyE2ETest::initTestCase() {
    QVERIFY(m_data.isValid() && m_runtime.isValid());
    // The session's own runtime folder: the single-instance socket of this run only.
    QVERIFY(QFile::setPermissions(m_runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    m_gateway = std::make_unique<test::LocalGateway>();
    QVERIFY2(m_gateway->start(), m_gateway->error().c_str());
    QVERIFY(launch());
}

void JourneyE2ETest::cleanupTestCase() {
    m_scene = nullptr;
    m_app.reset();
    m_instance.reset();
    m_gateway.reset();
}

bool JourneyE2ETest::launch() {
    const QString app = m_data.filePath(QStringLiteral("app"));
    const LaunchOptionsResult parsed = parseLaunchOptions(
        {QStringLiteral("kivo-weather"), QStringLiteral("--data-dir"), app, QStringLiteral("--gateway"),
         QStringLiteral("127.0.0.1:%1").arg(m_gateway->server().port()), QStringLiteral("--ca-file"),
         QString::fromStdString(m_gateway->server().caFile().string()), QStringLiteral("--position"),
         QStringLiteral("38.7223,-9.1393"), QStringLiteral("--location-permission"), QStringLiteral("ask")});
    if (!parsed.error.isEmpty()) {
        qWarning().noquote() << parsed.error;
        return false;
    }
    const LaunchOptions& options = parsed.options;
    platform::setDataDirectory(*options.dataDirectory);

    m_instance = std::make_unique<platform::SingleInstance>(QStringLiteral("weather-kivo"));
    if (!m_instance->listen()) {
        qWarning().noquote() << "single instance:" << m_instance->failureReason();
        return false;
    }

    // The device's network, as the connectivity monitor sees it: switched off with the gateway for the
    // offline step. Nothing announces the change, so the pull to refresh is what finds it, as it asks
    // afresh at every use.
    platform::RouteConnectivity::Options network;
    network.check = [up = m_network] { return up->load(); };
    network.useRouteSocket = false;
    network.pollInterval = 1h;
    QString problem;
    m_app = Application::launch(
        options, {}, {&m_analyticsClient, std::make_shared<platform::RouteConnectivity>(network)}, &problem);
    if (!m_app) {
        qWarning().noquote() << problem;
        return false;
    }
    m_app->serve(*m_instance);
    m_scene = &m_app->scene();
    return QTest::qWaitForWindowExposed(m_scene->window());
}

QList<QQuickItem*> JourneyE2ETest::allShown(const QString& name) const {
    QList<QQuickItem*> all;
    collect(m_scene->window()->contentItem(), name, all);
    QList<QQuickItem*> result;
    for (QQuickItem* item : std::as_const(all))
        if (reallyShown(item))
            result << item;
    return result;
}

QQuickItem* JourneyE2ETest::shown(const QString& name) const {
    const auto found = allShown(name);
    return found.isEmpty() ? nullptr : found.first();
}

bool JourneyE2ETest::click(QQuickItem* item) {
    if (!item)
        return false;
    // An item that has just appeared may not be laid out yet (positioners place their children when
    // the next frame is prepared): let a frame pass before taking its place on screen.
    QQuickWindow* window = m_scene->window();
    const QPointer<QQuickItem> target(item);
    QSignalSpy frame(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!QTest::qWaitFor(
            [&] { return !target || (frame.count() > 0 && target->width() > 0 && target->height() > 0); },
            kStepMs) ||
        !target)
        return false;
    // A finger's press and release are apart in time; a click with no time between its events can be
    // taken for the second half of a double click and reach no button.
    // An item hidden by its own click (a page's button that closes the page) can keep the pointer's
    // grab on this platform, and the next press would go to it instead of what is under the pointer.
    if (QQuickItem* stale = window->mouseGrabberItem()) {
        qInfo() << "released a stale pointer grab of" << stale;
        stale->ungrabMouse();
    }
    const QPoint at = centreOf(target);
    // The pointer arrives before it presses, as a real one does.
    QTest::mouseMove(window, at, 30);
    QTest::mousePress(window, Qt::LeftButton, {}, at, 30);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at, 30);
    return true;
}

bool JourneyE2ETest::tap(const std::function<QQuickItem*()>& find, const std::function<bool()>& effect) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (effect())
            return true;
        if (!QTest::qWaitFor([&] { return find() != nullptr; }, kStepMs))
            return effect();
        click(find());
        if (QTest::qWaitFor(effect, kStepMs / 3))
            return true;
    }
    return effect();
}

QString JourneyE2ETest::failure(const QString& step) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/journey-failures");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/step-%1.png").arg(++m_shots);
    const bool saved = m_scene && m_scene->window() && m_scene->window()->grabWindow().save(path);
    return step + (saved ? QStringLiteral(" (window saved to ") + path + QStringLiteral(")")
                         : QStringLiteral(" (the window could not be saved)"));
}

QQuickItem* JourneyE2ETest::resultRow(const QString& name, const QString& region) const {
    const auto cities = allShown(QStringLiteral("cityText"));
    for (QQuickItem* city : cities) {
        QQuickItem* row = city->parentItem()->parentItem();
        QList<QQuickItem*> parts;
        collect(row, QStringLiteral("leadingText"), parts);
        collect(row, QStringLiteral("matchingText"), parts);
        collect(row, QStringLiteral("regionText"), parts);
        if (parts.size() == 3 && textOf(parts[0]) + textOf(parts[1]) + textOf(city) == name &&
            textOf(parts[2]) == region && onScreen(row, m_scene->window()))
            return row;
    }
    return nullptr;
}

QStringList JourneyE2ETest::resultLabels() const {
    QStringList labels;
    const auto cities = allShown(QStringLiteral("cityText"));
    for (QQuickItem* city : cities) {
        QQuickItem* row = city->parentItem()->parentItem();
        QList<QQuickItem*> parts;
        collect(row, QStringLiteral("leadingText"), parts);
        collect(row, QStringLiteral("matchingText"), parts);
        collect(row, QStringLiteral("regionText"), parts);
        if (parts.size() == 3)
            labels << textOf(parts[0]) + QLatin1Char('|') + textOf(parts[1]) + QLatin1Char('|') +
                          textOf(city) + QLatin1Char('|') + textOf(parts[2]);
    }
    return labels;
}

int JourneyE2ETest::pageCount() const {
    return m_app->root()->homeViewModel()->favouriteLocationsModel()->count();
}

// The place name on the page the pager shows.
QString JourneyE2ETest::visiblePlaceName() const {
    home::HomeViewModel* vm = m_app->root()->homeViewModel();
    const auto names = allShown(QStringLiteral("placeName"));
    for (QQuickItem* name : names) {
        QQuickItem* page = name;
        while (page && page->objectName() != QLatin1String("weatherForecastView"))
            page = page->parentItem();
        if (page && page->property("pageIndex").toInt() == vm->activeTabIndex() &&
            onScreen(name, m_scene->window()))
            return textOf(name);
    }
    return QString();
}

void JourneyE2ETest::typeInSearch(const QString& keyword) {
    QQuickItem* field = shown(QStringLiteral("searchField"));
    JOURNEY_CHECK(field, QStringLiteral("the search field is not shown"));
    click(field);
    JOURNEY_STEP(field->hasActiveFocus(), QStringLiteral("the search field takes no focus"));
    field->setProperty("text", QString());
    for (const QChar c : keyword)
        QTest::keyClick(m_scene->window(), c.toLatin1());
    QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), keyword, kStepMs);
}

void JourneyE2ETest::aPersonUsesTheWholeApp() {
    QQuickWindow* window = m_scene->window();
    RootViewController* root = m_scene->rootViewController();
    QVERIFY(root);
    home::HomeViewModel* vm = root->homeViewModel();
    QSignalSpy sent(&m_analyticsClient, &platform::AnalyticsClient::sent);

    // ---- First launch: the welcome page over everything, then the location question. -----------------
    JOURNEY_STEP(shown(QStringLiteral("continueButton")), QStringLiteral("the welcome page is not shown"));
    JOURNEY_CHECK(
        tap(QStringLiteral("continueButton"), [&] { return !shown(QStringLiteral("continueButton")); }),
        QStringLiteral("tapping continueButton does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("locationQuestion")),
                 QStringLiteral("the location question is not asked"));
    QList<QQuickItem*> questionTexts;
    collect(shown(QStringLiteral("locationQuestion")), QString(), questionTexts);
    QStringList texts;
    for (QQuickItem* item : std::as_const(questionTexts))
        if (item->inherits("QQuickText"))
            texts << textOf(item);
    QVERIFY2(texts.contains(QStringLiteral("Allow Weather Kivo to use your approximate location?")),
             qPrintable(texts.join(QStringLiteral(" / "))));
    QVERIFY(shown(QStringLiteral("allowLocation")));
    // The first press after the welcome page goes is sometimes not delivered to the question under it
    // on the offscreen platform; the question stays open until answered, so pressing again is safe.
    for (int attempt = 0; attempt < 3 && shown(QStringLiteral("locationQuestion")); ++attempt) {
        QVERIFY(clickShown(QStringLiteral("denyLocation")));
        if (QTest::qWaitFor([&] { return !root->locationQuestionOpen(); }, 5000))
            break;
    }
    JOURNEY_CHECK(!root->locationQuestionOpen(), QStringLiteral("the question is not answered"));

    // Without location use the home screen stands on the fallback place until something is saved; the
    // locations button opens the locations screen (which may already be open by itself).
    JOURNEY_STEP(shown(QStringLiteral("locationsView")) || shown(QStringLiteral("locationsButton")),
                 QStringLiteral("neither home nor the locations screen shows"));
    if (!shown(QStringLiteral("locationsView")))
        JOURNEY_CHECK(tap(QStringLiteral("locationsButton"),
                          [&] { return shown(QStringLiteral("locationsView")) != nullptr; }),
                      QStringLiteral("tapping locationsButton does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("locationsView")),
                 QStringLiteral("the locations screen does not open"));
    QCOMPARE(shownText(QStringLiteral("locationsTitle")), QStringLiteral("Locations"));
    QVERIFY(!root->locationUse());

    // ---- "Use Current Location" without location use: "Go to settings" opens the location setting. ----
    JOURNEY_CHECK(tap([&] { return shown(QStringLiteral("useCurrentLocationRow")); },
                      [&] { return shown(QStringLiteral("permissionAlert")) != nullptr; }),
                  QStringLiteral("tapping Use Current Location asks nothing"));
    JOURNEY_CHECK(tap(
                      [&] {
                          QList<QQuickItem*> buttons;
                          collect(shown(QStringLiteral("permissionAlert")),
                                  QStringLiteral("alertActionButton"), buttons);
                          return buttons.isEmpty() ? nullptr : buttons.first();
                      },
                      [&] { return shown(QStringLiteral("settingsView")) != nullptr; }),
                  QStringLiteral("\"Go to settings\" opens nothing"));
    JOURNEY_STEP(shown(QStringLiteral("markedBackground")) &&
                     shown(QStringLiteral("locationSwitch"))
                         ->isAncestorOf(shown(QStringLiteral("markedBackground"))) &&
                     onScreen(shown(QStringLiteral("locationSwitch")), window),
                 QStringLiteral("the settings do not show the location switch"));
    JOURNEY_CHECK(tap(QStringLiteral("doneButton"), [&] { return !shown(QStringLiteral("settingsView")); }),
                  QStringLiteral("tapping doneButton does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("locationsView")) && !shown(QStringLiteral("permissionAlert")),
                 QStringLiteral("the locations screen is not back after settings"));

    // ---- Search "Lis": the rows mark the matched text; Lisbon is saved and its page shows weather. ----
    typeInSearch(QStringLiteral("Lis"));
    JOURNEY_STEP(resultRow(QStringLiteral("Lisbon"), QStringLiteral("Portugal")),
                 QStringLiteral("no Lisbon row for \"Lis\": ") + resultLabels().join(QStringLiteral(", ")));
    const QStringList labels = resultLabels();
    QVERIFY2(labels.contains(QStringLiteral("|Lis|bon|Portugal")), qPrintable(labels.join(", ")));
    for (const QString& label : labels) {
        const QString marked = label.section(QLatin1Char('|'), 1, 1);
        QVERIFY2(marked.isEmpty() || marked.compare(QStringLiteral("lis"), Qt::CaseInsensitive) == 0,
                 qPrintable(label));
    }
    JOURNEY_CHECK(tap([&] { return resultRow(QStringLiteral("Lisbon"), QStringLiteral("Portugal")); },
                      [&] { return !shown(QStringLiteral("locationsView")); }),
                  QStringLiteral("tapping Lisbon saves nothing"));
    JOURNEY_STEP(!shown(QStringLiteral("locationsView")) && visiblePlaceName() == QLatin1String("Lisbon"),
                 QStringLiteral("Lisbon's page does not appear"));
    JOURNEY_STEP(!shown(QStringLiteral("launchOverlay")), QStringLiteral("the launch overlay stays"));
    const auto celsius = [this] {
        for (QQuickItem* item : allShown(QStringLiteral("temperature")))
            if (onScreen(item, m_scene->window()) && textOf(item).endsWith(QStringLiteral("°")))
                return textOf(item);
        return QString();
    };
    JOURNEY_STEP(!celsius().isEmpty(), QStringLiteral("Lisbon's page shows no temperature"));
    JOURNEY_STEP(!onScreenText(QStringLiteral("conditionText")).isEmpty(),
                 QStringLiteral("Lisbon's page shows no condition"));

    // Pages besides the saved places (the fallback place goes once something is saved).
    const int fallbackPages = pageCount() - 1;

    // ---- Eight more places: the last one finds the list full. ------------------------------------------
    const QList<QPair<QString, QString>> more{
        {"Paris", "France"},   {"Berlin", "Germany"}, {"Madrid", "Spain"},   {"Vienna", "Austria"},
        {"Prague", "Czechia"}, {"Oslo", "Norway"},    {"Dublin", "Ireland"}, {"Warsaw", "Poland"},
    };
    int saved = 1;
    for (const auto& [name, country] : more) {
        const int before = pageCount();
        JOURNEY_CHECK(tap(QStringLiteral("locationsButton"),
                          [&] { return shown(QStringLiteral("locationsView")) != nullptr; }),
                      QStringLiteral("tapping locationsButton does nothing"));
        JOURNEY_STEP(shown(QStringLiteral("searchField")),
                     QStringLiteral("the locations screen does not open for ") + name);
        typeInSearch(name);
        JOURNEY_STEP(resultRow(name, country), QStringLiteral("no row for ") + name + QStringLiteral(": ") +
                                                   resultLabels().join(QStringLiteral(", ")));
        JOURNEY_CHECK(
            tap([&, name = name, country = country] { return resultRow(name, country); },
                [&] { return !shown(QStringLiteral("locationsView")) || vm->showSavedLocationLimitAlert(); }),
            QStringLiteral("tapping ") + name + QStringLiteral(" does nothing"));
        if (saved < 8) {
            JOURNEY_STEP(pageCount() == before + 1 && !shown(QStringLiteral("locationsView")),
                         name + QStringLiteral(" is not saved"));
            ++saved;
            JOURNEY_CHECK(!vm->showSavedLocationLimitAlert() || saved == 8,
                          QStringLiteral("the limit alert came early"));
        } else {
            JOURNEY_STEP(shown(QStringLiteral("savedLocationLimitAlert")),
                         QStringLiteral("the limit alert is not shown"));
        }
    }
    QCOMPARE(pageCount(), fallbackPages + 8);
    JOURNEY_CHECK(tap(QStringLiteral("alertOkButton"),
                      [&] { return !shown(QStringLiteral("savedLocationLimitAlert")); }),
                  QStringLiteral("tapping alertOkButton does nothing"));
    JOURNEY_STEP(!shown(QStringLiteral("savedLocationLimitAlert")),
                 QStringLiteral("the limit alert does not close"));
    if (shown(QStringLiteral("locationsView")))
        JOURNEY_CHECK(
            tap(QStringLiteral("closeButton"), [&] { return !shown(QStringLiteral("locationsView")); }),
            QStringLiteral("tapping closeButton does nothing"));
    JOURNEY_STEP(!shown(QStringLiteral("locationsView")),
                 QStringLiteral("the locations screen does not close"));

    // ---- The last page made visible, then deleted from the locations screen with the Delete key. --------
    const int last = pageCount() - 1;
    vm->setActiveTabIndex(0);
    window->contentItem()->forceActiveFocus();
    QQuickItem* home = shown(QStringLiteral("homeView"));
    QVERIFY(home);
    home->forceActiveFocus();
    for (int i = 0; i < last; ++i)
        QTest::keyClick(window, Qt::Key_Right);
    JOURNEY_STEP(vm->activeTabIndex() == last &&
                     visiblePlaceName() ==
                         vm->favouriteLocationsModel()->get(last).value(QStringLiteral("name")).toString(),
                 QStringLiteral("the last page is not shown: ") + visiblePlaceName());
    const QString doomed = visiblePlaceName();
    JOURNEY_CHECK(tap(QStringLiteral("locationsButton"),
                      [&] { return shown(QStringLiteral("locationsView")) != nullptr; }),
                  QStringLiteral("tapping locationsButton does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("savedList")), QStringLiteral("the saved list is not shown"));
    QQuickItem* list = shown(QStringLiteral("savedList"));
    const auto cardOf = [this](const QString& title) -> QQuickItem* {
        for (int i = 0; i < 8; ++i)
            if (QQuickItem* card = shown(QStringLiteral("savedCard%1").arg(i))) {
                QList<QQuickItem*> titles;
                collect(card, QStringLiteral("cardTitle"), titles);
                if (!titles.isEmpty() && textOf(titles.first()) == title)
                    return card;
            }
        return nullptr;
    };
    list->setProperty("contentY", list->property("contentHeight").toReal());
    JOURNEY_STEP(cardOf(doomed), QStringLiteral("no card for ") + doomed);
    QQuickItem* card = cardOf(doomed);
    card->forceActiveFocus();
    QTRY_VERIFY(card->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Delete);
    JOURNEY_STEP(pageCount() == fallbackPages + 7 && !cardOf(doomed),
                 doomed + QStringLiteral(" is not deleted"));
    for (int i = 0; i < pageCount(); ++i)
        QVERIFY(vm->favouriteLocationsModel()->get(i).value(QStringLiteral("name")).toString() != doomed);
    JOURNEY_CHECK(tap(QStringLiteral("closeButton"), [&] { return !shown(QStringLiteral("locationsView")); }),
                  QStringLiteral("tapping closeButton does nothing"));
    JOURNEY_STEP(!shown(QStringLiteral("locationsView")) && !visiblePlaceName().isEmpty() &&
                     visiblePlaceName() != doomed,
                 QStringLiteral("home does not come back without ") + doomed);

    // ---- Settings: the assistant button is logged; the temperature unit switches to Fahrenheit at once. --
    // Temperatures carry a bare "°" in either unit: the switch shows as the number turning to Fahrenheit.
    const auto degrees = [this](const QString& text) {
        QString digits = text;
        digits.remove(QStringLiteral("°"));
        bool ok = false;
        const int value = digits.toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    const QString beforeSwitch = onScreenText(QStringLiteral("temperature"));
    const std::optional<int> celsiusShown = degrees(beforeSwitch);
    JOURNEY_CHECK(celsiusShown, QStringLiteral("no temperature before the switch: ") + beforeSwitch);
    JOURNEY_CHECK(tap(QStringLiteral("settingsButton"),
                      [&] { return shown(QStringLiteral("assistantButton")) != nullptr; }),
                  QStringLiteral("tapping settingsButton does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("assistantButton")), QStringLiteral("the settings page does not open"));
    sent.clear();
    JOURNEY_CHECK(tap(QStringLiteral("assistantButton"),
                      [&] { return shown(QStringLiteral("backButton")) != nullptr; }),
                  QStringLiteral("tapping assistantButton does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("backButton")), QStringLiteral("the assistant page does not open"));
    QStringList events;
    for (const QList<QVariant>& call : std::as_const(sent))
        events << call.at(0).value<platform::AnalyticsRecord>().name;
    QVERIFY2(events.contains(QStringLiteral("Settings_Tap_KivoAI")), qPrintable(events.join(", ")));
    JOURNEY_CHECK(tap(QStringLiteral("backButton"), [&] { return !shown(QStringLiteral("backButton")); }),
                  QStringLiteral("tapping backButton does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("unitsItem")), QStringLiteral("back does not return to settings"));
    JOURNEY_CHECK(
        tap(QStringLiteral("unitsItem"), [&] { return shown(QStringLiteral("unitRow0")) != nullptr; }),
        QStringLiteral("tapping unitsItem does nothing"));
    JOURNEY_STEP(shown(QStringLiteral("unitRow0")), QStringLiteral("the unit screen does not open"));
    // The row titled "Temperature" holds its picker.
    QList<QQuickItem*> pickers;
    for (int row = 0; row < 4 && pickers.isEmpty(); ++row) {
        QQuickItem* item = shown(QStringLiteral("unitRow%1").arg(row));
        QList<QQuickItem*> all;
        collect(item, QString(), all);
        const bool isTemperature = std::any_of(all.begin(), all.end(), [](QQuickItem* child) {
            return child->inherits("QQuickText") && textOf(child) == QLatin1String("Temperature");
        });
        if (isTemperature)
            collect(item, QStringLiteral("unitPicker"), pickers);
    }
    QVERIFY(!pickers.isEmpty());
    QQuickItem* temperature = pickers.first();
    JOURNEY_CHECK(
        tap([&] { return temperature; },
            [&] { return temperature->property("popup").value<QObject*>()->property("opened").toBool(); }),
        QStringLiteral("the temperature menu does not open"));
    // The menu lists the two units, metric first: the second is Fahrenheit.
    JOURNEY_STEP(temperature->property("popup").value<QObject*>()->property("opened").toBool(),
                 QStringLiteral("the temperature menu does not open"));
    JOURNEY_CHECK(tap(QStringLiteral("unitOption1"),
                      [&] { return vm->preferencesStore()->temperatureUnit() == TempUnit::fahrenheit; }),
                  QStringLiteral("choosing Fahrenheit writes nothing"));
    JOURNEY_STEP(temperature->property("currentIndex").toInt() == 1,
                 QStringLiteral("Fahrenheit is not shown"));
    JOURNEY_CHECK(tap(QStringLiteral("doneButton"), [&] { return !shown(QStringLiteral("settingsView")); }),
                  QStringLiteral("tapping doneButton does nothing"));
    JOURNEY_STEP(!shown(QStringLiteral("settingsView")), QStringLiteral("settings do not close"));
    const auto shownTemperature = [this] { return onScreenText(QStringLiteral("temperature")); };
    // The source values are rounded differently per unit; a degree either way is the same reading.
    const auto isFahrenheitOf = [&](const QString& text) {
        const std::optional<int> shown = degrees(text);
        return shown && std::abs(*shown - (*celsiusShown * 9 / 5 + 32)) <= 2;
    };
    JOURNEY_STEP(isFahrenheitOf(shownTemperature()),
                 QStringLiteral("the page does not turn to Fahrenheit: ") + beforeSwitch +
                     QStringLiteral(" → ") + shownTemperature());
    QVERIFY(vm->preferencesStore()->temperatureUnit() == TempUnit::fahrenheit);

    // ---- Offline: the gateway stops and the network goes; a pull to refresh ends in the banner. ------
    QVERIFY(!vm->shouldShowNoInternetView());
    const int port = m_gateway->server().port();
    m_gateway->stop();
    m_network->store(false);
    QQuickItem* page = nullptr;
    for (QQuickItem* candidate : allShown(QStringLiteral("weatherForecastView")))
        if (candidate->property("pageIndex").toInt() == vm->activeTabIndex())
            page = candidate;
    QVERIFY(page);
    QSignalSpy finished(vm, &home::HomeViewModel::refreshFinished);
    const QPoint from(window->width() / 2, 200);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 15; ++step)
        QTest::mouseMove(window, from + QPoint(0, 20 * step), 16);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, 300), 16);
    JOURNEY_STEP(finished.count() > 0, QStringLiteral("the pull does not refresh"));
    JOURNEY_STEP(shown(QStringLiteral("noInternetBanner")),
                 QStringLiteral("the no-internet banner is not shown"));
    QVERIFY(!shownText(QStringLiteral("noInternetText")).isEmpty());
    // The page keeps what it showed.
    QVERIFY2(isFahrenheitOf(shownTemperature()), qPrintable(shownTemperature()));

    // The gateway comes back on the same port, as a restarted service does.
    QVERIFY2(m_gateway->start(), m_gateway->error().c_str());
    QCOMPARE(m_gateway->server().port(), port);
    m_network->store(true);

    // ---- A link from a second kivo-weather reaches this window and opens its screen. ------------------
    // The second start runs beside this event loop, which must stay free to take its request.
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    second.setProcessEnvironment(environment);
    QVERIFY(!shown(QStringLiteral("settingsView")));
    second.start(QStringLiteral(KIVO_WEATHER), {QStringLiteral("weatherkivo://settings")});
    QVERIFY(second.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, kStepMs);
    QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
             second.readAllStandardError().constData());
    JOURNEY_STEP(shown(QStringLiteral("settingsView")),
                 QStringLiteral("the forwarded link opens no settings"));
    JOURNEY_CHECK(tap(QStringLiteral("doneButton"), [&] { return !shown(QStringLiteral("settingsView")); }),
                  QStringLiteral("tapping doneButton does nothing"));
    QTRY_VERIFY(!shown(QStringLiteral("settingsView")));
}

QTEST_MAIN(JourneyE2ETest)
#include "journey_e2e_test.moc"
