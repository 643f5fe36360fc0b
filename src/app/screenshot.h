#pragma once
// Screenshot mode: waits until the window shows what was asked for, saves it as PNG, prints the visible
// page's texts and ends the event loop with exit code 0; gives up with a message and exit code 1 after
// the time-out. "Ready" is: the welcome page when it is showing; otherwise the launch overlay gone and,
// with afterLoad, the visible page's weather in the model; with a sheet, that sheet open and at rest
// (its slide over); then a few frames more, so what the model holds has been drawn.

#include "onboarding_container.h"
#include "root_view_controller.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <functional>

namespace kivo {

class ScreenshotTaker final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString file;
        bool afterLoad = false;
        // The objectName of a detail sheet opened at launch; the picture waits until its `settled` holds.
        QString sheet;
        // How long the ready state must last before the picture: a screen opened at launch slides in.
        std::chrono::milliseconds settle{0};
        std::chrono::milliseconds timeout{60'000};
    };

    // `finish` ends the program with an exit code (QCoreApplication::exit in the app).
    ScreenshotTaker(Request request, QQuickWindow* window, RootViewController* root,
                    OnboardingContainer* onboarding, std::function<void(int code)> finish,
                    QObject* parent = nullptr);

    void start();

    // The visible page's texts as printed: "place: …", "temperature: …", "condition: …" lines.
    static QString pageTexts(const RootViewController& root);

    // The sheet that `--open SCREEN` shows ("daily:N" the daily sheet, "hourly:N" the hourly one); empty
    // for screens that are not sheets.
    static QString sheetFor(const QString& screen);

private:
    bool isReady() const;
    void poll();
    void capture();

    Request m_request;
    QPointer<QQuickWindow> m_window;
    QPointer<RootViewController> m_root;
    QPointer<OnboardingContainer> m_onboarding;
    std::function<void(int)> m_finish;
    QTimer m_poll;
    QElapsedTimer m_elapsed;
    QElapsedTimer m_readySince;
    int m_framesSinceReady = -1;
    bool m_done = false;
};

} // namespace kivo
