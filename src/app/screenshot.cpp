/*
 * Polls the window every 50 ms from start() until isReady holds. From then on it counts the frames
 * swapped, asking for redraws, until both kSettleFrames frames and the request's settle time have
 * passed; capture then saves the PNG, prints its path and the page texts, and calls finish(0). The
 * time-out counts from start() and ends with finish(1). m_done keeps either ending from happening
 * twice.
 */
#include "screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>

#include <cstdio>

namespace kivo {

namespace {
// Frames drawn after the state is ready before the picture is taken: images decoded and laid out.
constexpr int kSettleFrames = 3;
} // namespace

ScreenshotTaker::ScreenshotTaker(Request request, QQuickWindow* window, RootViewController* root,
                                 OnboardingContainer* onboarding, std::function<void(int)> finish,
                                 QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_window(window)
    , m_root(root)
    , m_onboarding(onboarding)
    , m_finish(std::move(finish)) {
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &ScreenshotTaker::poll);
    // m_framesSinceReady is -1 whenever the window is not ready, so only frames drawn in the ready
    // state are counted.
    if (m_window)
        connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_framesSinceReady >= 0)
                ++m_framesSinceReady;
        });
}

void ScreenshotTaker::start() {
    m_elapsed.start();
    m_poll.start();
}

QString ScreenshotTaker::pageTexts(const RootViewController& root) {
    home::HomeViewModel* vm = root.homeViewModel();
    // The row of the active tab, the same row isReady checks for hasWeather.
    const QVariantMap page = vm->favouriteLocationsModel()->get(vm->activeTabIndex());
    return QStringLiteral("place: %1\ntemperature: %2\ncondition: %3\n")
        .arg(page.value(QStringLiteral("name")).toString(),
             page.value(QStringLiteral("temperature")).toString(),
             page.value(QStringLiteral("conditionText")).toString());
}

QString ScreenshotTaker::sheetFor(const QString& screen) {
    if (screen.startsWith(QStringLiteral("daily:")))
        return QStringLiteral("dailySheet");
    if (screen.startsWith(QStringLiteral("hourly:")))
        return QStringLiteral("hourlySheet");
    return {};
}

namespace {
QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem* child : children)
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}
} // namespace

bool ScreenshotTaker::isReady() const {
    if (!m_window || !m_window->isExposed())
        return false;
    // The welcome page is ready at once: the overlay, the sheet and afterLoad are not checked
    // while it shows.
    if (m_onboarding && m_onboarding->showingWelcome())
        return true;
    if (!m_root || !m_root->launchOverlay()->hasFinished())
        return false;
    if (!m_request.sheet.isEmpty()) {
        // The slide is animated frame by frame; however slowly frames come, the picture waits for its end.
        const QQuickItem* sheet = findNamed(m_window->contentItem(), m_request.sheet);
        if (!sheet || !sheet->property("settled").toBool())
            return false;
    }
    if (!m_request.afterLoad)
        return true;
    home::HomeViewModel* vm = m_root->homeViewModel();
    return vm->favouriteLocationsModel()
        ->get(vm->activeTabIndex())
        .value(QStringLiteral("hasWeather"))
        .toBool();
}

void ScreenshotTaker::poll() {
    if (m_done)
        return;
    // The clock runs from start() and includes time spent ready and settling; the default of 60
    // 000 ms prints "after 60 s".
    if (m_elapsed.elapsed() > m_request.timeout.count()) {
        m_done = true;
        m_poll.stop();
        std::fprintf(stderr, "kivo-weather: no screenshot: the window was not ready after %lld s\n",
                     static_cast<long long>(m_request.timeout.count() / 1000));
        m_finish(1);
        return;
    }
    if (!isReady()) {
        // Losing the ready state resets the frame count, and the next ready poll restarts the
        // settle clock, so both waits begin again.
        m_framesSinceReady = -1;
        return;
    }
    if (m_framesSinceReady < 0) {
        m_framesSinceReady = 0;
        m_readySince.start();
    }
    // Ask for frames until enough have been drawn with the ready state; the offscreen platform only draws
    // when something asks.
    if (m_framesSinceReady < kSettleFrames || m_readySince.elapsed() < m_request.settle.count()) {
        m_window->update();
        return;
    }
    capture();
}

void ScreenshotTaker::capture() {
    // Marked done and stopped first, so no later poll can reach the time-out or a second capture,
    // whatever the save's outcome.
    m_done = true;
    m_poll.stop();
    const QImage image = m_window->grabWindow();
    const QFileInfo info(m_request.file);
    // Creates the file's directory when it is missing; if that fails, the failure shows up as a
    // failed save below.
    QDir().mkpath(info.absolutePath());
    if (image.isNull() || !image.save(m_request.file, "PNG")) {
        std::fprintf(stderr, "kivo-weather: the screenshot could not be written to %s\n",
                     qPrintable(m_request.file));
        m_finish(1);
        return;
    }
    QString texts = QStringLiteral("screenshot: %1\n").arg(info.absoluteFilePath());
    // The page's texts only when the home page shows, not the welcome page.
    if (m_root && !(m_onboarding && m_onboarding->showingWelcome()))
        texts += pageTexts(*m_root);
    std::fputs(texts.toUtf8().constData(), stdout);
    // Flushed before finish, so the lines are written out before the program ends.
    std::fflush(stdout);
    m_finish(0);
}

} // namespace kivo
