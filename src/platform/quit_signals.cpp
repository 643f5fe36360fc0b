/*
 * Turns SIGTERM and SIGINT into a byte on a non-blocking socket pair. Once quitEventLoop() watches
 * the read end, the first byte read exits the event loop with code 0 and puts the previous
 * handlers back. The write end sits in a global for the handler, and while it is set a second
 * object installs nothing.
 */
#include "quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace kivo::platform {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT};

// The write end for the handler; -1 when no object is installed.
volatile sig_atomic_t g_writeFd = -1;

void onSignal(int number) {
    const int saved = errno;
    // The global is read once, so the check and the write use the same value.
    const int fd = g_writeFd;
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // Non-blocking: with the pair full, signals are already waiting to be read and this one adds
        // nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent) {
    // A second object finds g_writeFd already set and installs nothing; its m_installed stays
    // false, so its other calls do nothing.
    if (g_writeFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) {
        qWarning("kivo: SIGTERM and SIGINT end the process without its clean-up");
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    g_writeFd = m_fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
    m_installed = true;
}

QuitSignals::~QuitSignals() {
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    g_writeFd = -1;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void QuitSignals::quitEventLoop() {
    if (!m_installed || m_notifier)
        return;
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
}

void QuitSignals::readSignal() {
    unsigned char byte = 0;
    if (::read(m_fds[0], &byte, 1) != 1)
        return;
    // Later bytes, from signals that came before the handlers were put back, are read and ignored.
    if (m_received)
        return;
    m_received = true;
    // The next one is no longer caught.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    QCoreApplication::exit(0);
}

} // namespace kivo::platform
