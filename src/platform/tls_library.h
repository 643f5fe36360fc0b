#pragma once
// The process's TLS library (OpenSSL, which Qt's TLS backend uses).

namespace kivo::platform {

// Keeps the TLS library's global state alive until the process ends instead of freeing it at exit.
// The network manager runs its connections on a worker thread that it stops when destroyed, but the
// thread's own exit handlers (which release its per-thread TLS state) can still be running when main
// returns; freed global state under them crashes the process or leaks that state. Call once before any
// TLS use; later calls, or calls after the library was first used elsewhere, change nothing.
void keepTlsLibraryUntilExit();

} // namespace kivo::platform
