#pragma once
// SIGTERM and SIGINT (a session ending, Ctrl-C) quit the event loop with exit code 0, so the program ends
// as on any other quit: aboutToQuit is heard, and what main() built is torn down in order (media
// pipelines stopped, the single-instance socket and lock removed). The handler only writes a byte to a
// socket pair, which is all a signal handler may safely do; the event loop reads it and quits.
//
//   QGuiApplication app(argc, argv);
//   platform::QuitSignals quitSignals;   // from here a signal only leaves its byte
//   ... start-up, which may run the event loop briefly ...
//   quitSignals.quitEventLoop();         // a signal so far, or any later one, quits the loop just started
//   return QGuiApplication::exec();
//
// A second signal after the first is acted on ends the process at once, as it would without this object: a
// quit that hangs can still be interrupted. One object per process; the previous handlers come back when
// it goes.

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace kivo::platform {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // From the next turn of the event loop on, a signal quits it. Called just before exec(): a brief turn
    // of the loop during start-up would otherwise take the byte while there is no loop to quit.
    void quitEventLoop();

private:
    void readSignal();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previous[2] = {};
    bool m_installed = false;
    bool m_received = false;
};

} // namespace kivo::platform
