#include "tls_connection_server.h"

#include "http2_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace kivo::gatewaysim {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait may block before the connection looks again whether the server is stopping.
constexpr std::chrono::milliseconds kWaitSlice{100};
constexpr int kBacklog = 256;

// Waits until `sock` is ready for `events` or `deadline` passes; false on the deadline or an error.
bool waitFor(int sock, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{sock, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, kWaitSlice).count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// The numeric address of a peer or of this end ("127.0.0.1", "::1") and its port.
bool addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    ip = text;
    return true;
}

// One TLS connection on a non-blocking socket as cpp-httplib's request handling sees it. Reads end at
// the deadline of the request being read, writes when the client stops taking the answer.
class TlsStream final : public httplib::Stream {
public:
    TlsStream(int sock, SSL* ssl, std::chrono::milliseconds writeLimit)
        : m_sock(sock)
        , m_ssl(ssl)
        , m_writeLimit(writeLimit) {}

    void setReadDeadline(Clock::time_point deadline) { m_readDeadline = deadline; }

    bool is_readable() const override {
        return SSL_pending(m_ssl) > 0 || waitFor(m_sock, POLLIN, m_readDeadline);
    }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, Clock::now() + m_writeLimit); }

    ssize_t read(char* ptr, size_t size) override {
        for (;;) {
            const int n = SSL_read(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (n > 0)
                return n;
            if (!await(n, m_readDeadline))
                return SSL_get_error(m_ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        const auto deadline = Clock::now() + m_writeLimit;
        for (;;) {
            const int n = SSL_write(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (n > 0)
                return n;
            if (!await(n, deadline))
                return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }
    socket_t socket() const override { return m_sock; }

private:
    // After an SSL call returned `result`: waits for what TLS needs next; false when it cannot go on.
    bool await(int result, Clock::time_point deadline) const {
        switch (SSL_get_error(m_ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return waitFor(m_sock, POLLIN, deadline);
        case SSL_ERROR_WANT_WRITE:
            return waitFor(m_sock, POLLOUT, deadline);
        default:
            return false;
        }
    }

    int m_sock;
    SSL* m_ssl;
    std::chrono::milliseconds m_writeLimit;
    Clock::time_point m_readDeadline = Clock::now();
};

// ALPN: the server's preference first. A client that offers neither gets no ALPN answer and speaks
// HTTP/1.1.
constexpr unsigned char kHttp2First[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
constexpr unsigned char kHttp1Only[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

int selectProtocol(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
                   unsigned int inLength, void* offerHttp2) {
    const bool http2 = *static_cast<const bool*>(offerHttp2);
    unsigned char* chosen = nullptr;
    unsigned char chosenLength = 0;
    if (SSL_select_next_proto(&chosen, &chosenLength, http2 ? kHttp2First : kHttp1Only,
                              http2 ? sizeof kHttp2First : sizeof kHttp1Only, in,
                              inLength) != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    *outLength = chosenLength;
    return SSL_TLSEXT_ERR_OK;
}

bool choseHttp2(const SSL* ssl) {
    const unsigned char* protocol = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(ssl, &protocol, &length);
    return length == 2 && protocol[0] == 'h' && protocol[1] == '2';
}

} // namespace

// Holds one of an address's connections for as long as it lives. When the address holds all it may, the
// connection waits for one of them to close, unless too many wait already or the wait runs out.
class AddressSlot {
public:
    AddressSlot(TlsConnectionServer& server, std::string address)
        : m_server(server)
        , m_address(std::move(address)) {
        const ConnectionLimits& limits = server.m_limits;
        std::unique_lock lock(server.m_mutex);
        auto& use = server.m_addresses[m_address];
        if (use.held < limits.perAddress) {
            ++use.held;
            m_taken = true;
            return;
        }
        if (use.waiting >= limits.queuedPerAddress) {
            forgetIfUnused(use);
            return;
        }
        ++use.waiting;
        const auto until = Clock::now() + limits.queueWait;
        // In slices, so a stopping server is noticed.
        while (use.held >= limits.perAddress && !server.stopping() && Clock::now() < until)
            server.m_slotFreed.wait_until(lock, std::min(until, Clock::now() + kWaitSlice));
        --use.waiting;
        m_taken = use.held < limits.perAddress && !server.stopping();
        if (m_taken)
            ++use.held;
        else
            forgetIfUnused(use);
    }
    ~AddressSlot() { release(); }
    AddressSlot(const AddressSlot&) = delete;
    AddressSlot& operator=(const AddressSlot&) = delete;
    bool taken() const { return m_taken; }

    // Gives the slot up for a connection of the same address that waits for one, when more wait than
    // slots are free. True when the connection is to close.
    bool makeWayForWaiting() {
        {
            std::lock_guard lock(m_server.m_mutex);
            const auto& use = m_server.m_addresses[m_address];
            if (use.waiting <= m_server.m_limits.perAddress - use.held)
                return false;
        }
        release();
        return true;
    }

private:
    void release() {
        if (!m_taken)
            return;
        m_taken = false;
        {
            std::lock_guard lock(m_server.m_mutex);
            auto& use = m_server.m_addresses[m_address];
            --use.held;
            forgetIfUnused(use);
        }
        m_server.m_slotFreed.notify_all();
    }
    void forgetIfUnused(const TlsConnectionServer::AddressUse& use) {
        if (use.held == 0 && use.waiting == 0)
            m_server.m_addresses.erase(m_address);
    }

    TlsConnectionServer& m_server;
    std::string m_address;
    bool m_taken = false;
};

std::unique_ptr<TlsConnectionServer> TlsConnectionServer::create(const std::string& certificateFile,
                                                                 const std::string& keyFile,
                                                                 ConnectionLimits limits,
                                                                 std::string* error, bool offerHttp2) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const bool ready = context && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
                       SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) == 1 &&
                       SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
                       SSL_CTX_check_private_key(context) == 1;
    if (!ready) {
        ERR_clear_error();
        SSL_CTX_free(context);
        if (error)
            *error = "cannot load the server certificate " + certificateFile + " and its key";
        return nullptr;
    }
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    return std::unique_ptr<TlsConnectionServer>(new TlsConnectionServer(context, limits, offerHttp2));
}

TlsConnectionServer::TlsConnectionServer(SSL_CTX* context, ConnectionLimits limits, bool offerHttp2)
    : m_context(context)
    , m_limits(limits)
    , m_offerHttp2(offerHttp2) {
    SSL_CTX_set_alpn_select_cb(m_context, &selectProtocol, &m_offerHttp2);
    const auto workers = static_cast<std::size_t>(std::max(1, m_limits.workers));
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    set_keep_alive_max_count(static_cast<std::size_t>(std::max(1, m_limits.requestsPerConnection)));
    set_tcp_nodelay(true);
}

TlsConnectionServer::~TlsConnectionServer() {
    SSL_CTX_free(m_context);
}

void TlsConnectionServer::widenBacklog() {
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, kBacklog);
}

std::map<std::string, int> TlsConnectionServer::connectionsByAddress() const {
    std::lock_guard lock(m_mutex);
    std::map<std::string, int> held;
    for (const auto& [address, use] : m_addresses)
        if (use.held > 0)
            held[address] = use.held;
    return held;
}

std::map<std::string, int> TlsConnectionServer::waitingByAddress() const {
    std::lock_guard lock(m_mutex);
    std::map<std::string, int> waiting;
    for (const auto& [address, use] : m_addresses)
        if (use.waiting > 0)
            waiting[address] = use.waiting;
    return waiting;
}

bool TlsConnectionServer::stopping() const {
    return svr_sock_ == INVALID_SOCKET;
}

bool TlsConnectionServer::process_and_close_socket(socket_t sock) {
    // A client that leaves while its answer is written must cost an error, not the process: TLS writes
    // through plain write(), so this worker keeps SIGPIPE blocked.
    static thread_local const bool pipeSignalBlocked = [] {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        return pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
    }();
    (void)pipeSignalBlocked;

    struct Closer {
        socket_t sock;
        SSL* ssl = nullptr;
        ~Closer() {
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    } closer{sock};

    std::string peer = "?";
    int peerPort = 0;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, peer, peerPort);
    AddressSlot slot(*this, peer);
    if (!slot.taken())
        return false;

    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);

    SSL* ssl = SSL_new(m_context);
    if (!ssl || SSL_set_fd(ssl, sock) != 1)
        return false;
    closer.ssl = ssl;
    TlsStream stream(sock, ssl, m_limits.write);
    const auto handshakeUntil = Clock::now() + m_limits.handshake;
    for (;;) {
        const int rc = SSL_accept(ssl);
        if (rc == 1)
            break;
        const int reason = SSL_get_error(ssl, rc);
        const short events = reason == SSL_ERROR_WANT_READ    ? POLLIN
                             : reason == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                              : 0;
        if (!events || stopping() || !waitFor(sock, events, handshakeUntil)) {
            ERR_clear_error();
            closer.ssl = nullptr; // no TLS session to close
            SSL_free(ssl);
            return false;
        }
    }
    ++m_handshakes;

    if (choseHttp2(ssl) && m_http2Handler) {
        ++m_http2Connections;
        Http2Settings settings;
        settings.maxRequestBody = payload_max_length_;
        settings.requestRead = m_limits.requestRead;
        settings.keepAlive = m_limits.keepAlive;
        settings.write = m_limits.write;
        Http2Connection connection(
            sock, ssl, m_http2Handler, settings, [this] { return stopping(); },
            [&slot] { return slot.makeWayForWaiting(); }, peer);
        connection.serve();
        ERR_clear_error();
        return true;
    }

    for (int left = std::max(1, m_limits.requestsPerConnection); left > 0 && !stopping(); --left) {
        // Idle between requests: the next one must start within the keep-alive time. A kept-alive
        // connection that has served a request makes way for a waiting one of its address: the client
        // is about to use that one, and may reopen this one whenever it needs it.
        const bool keptAlive = left < std::max(1, m_limits.requestsPerConnection);
        const auto idleUntil = Clock::now() + m_limits.keepAlive;
        bool ready = SSL_pending(ssl) > 0;
        while (!ready && !stopping() && Clock::now() < idleUntil) {
            if (keptAlive && slot.makeWayForWaiting())
                break;
            ready = waitFor(sock, POLLIN, std::min(idleUntil, Clock::now() + kWaitSlice));
        }
        if (!ready || stopping())
            break;
        // ... and then arrive whole within the read time, however slowly it trickles in.
        stream.setReadDeadline(Clock::now() + m_limits.requestRead);
        bool closed = false;
        if (!process_request(stream, left == 1, closed, [](httplib::Request&) {}) || closed)
            break;
    }
    ERR_clear_error();
    return true;
}

} // namespace kivo::gatewaysim
