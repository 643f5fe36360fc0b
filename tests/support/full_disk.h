#pragma once
// A full disk for a defaults store, while this object lives: the process may not make any file larger
// than the store's write-ahead log is now, so the next commit (which appends to the log) fails in the
// write() call as it would on a device with no space left. The store keeps running; once this object is
// gone, writes succeed again. Meant for short test scopes: every regular file the process writes meanwhile
// is held to the same size.

#include <QFileInfo>
#include <QString>

#include <csignal>
#include <sys/resource.h>

namespace kivo::test {

class FullDisk {
public:
    // `storeFile` is the database file of an open store.
    explicit FullDisk(const QString& storeFile) {
        // Past the limit the kernel would also send SIGXFSZ, whose default ends the process; ignored, the
        // write fails with EFBIG instead.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        const QFileInfo log(storeFile + QStringLiteral("-wal"));
        rlimit full = m_previous;
        full.rlim_cur = rlim_t(log.exists() ? log.size() : 0);
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &full) == 0;
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False when the limit could not be set: the disk is not full then.
    bool ok() const { return m_ok; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace kivo::test
