#pragma once
// The gateway's HTTPS port: cpp-httplib's request handling over connections this class accepts into TLS
// itself, so that it can bound what one client may hold. Each connection occupies a worker thread while
// it lives, so idle or dribbling clients are cut off by short deadlines, one client address may hold only
// a few connections at a time, and every socket sends small writes at once (TCP_NODELAY) instead of
// waiting for the peer's delayed acknowledgement. A connection beyond an address's share waits a little
// for one of the address's connections to close, and an idle kept-alive one closes for it at once: a
// client that keeps idle connections open is not locked out by them.
//
// The handshake offers HTTP/2 through ALPN ("h2" first, then "http/1.1") unless told not to. A client that
// chooses h2 is served by Http2Connection, every request on a stream of the one connection, with the same
// handler; any other client speaks HTTP/1.1 as before.

#include <httplib.h>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kivo::gatewaysim {

struct ConnectionLimits {
    int workers = 64;    // connections served at once; more wait for a free worker
    int perAddress = 16; // connections one client address may hold; more wait, as below
    // Connections of one address that wait for one of its held connections to close; more are closed
    // at once. Every local client shares the loopback address, and a second client opening its full
    // set of connections (an HTTP stack opens up to six per host, a test bench more) must fit. Each one
    // occupies a worker while it waits, so held and waiting together stay at half the workers.
    int queuedPerAddress = 16;
    // How long a connection waits for its turn. Idle connections make way at once, so the wait is for
    // busy ones: longer than a request may take to arrive whole (requestRead), well within a client's
    // own time-out.
    std::chrono::milliseconds queueWait{5000};
    int requestsPerConnection = 100;
    std::chrono::milliseconds handshake{3000};   // to complete the TLS handshake
    std::chrono::milliseconds requestRead{3000}; // to send a whole request, headers and body
    std::chrono::milliseconds keepAlive{3000};   // between the requests of a kept-alive connection
    std::chrono::milliseconds write{10000};      // for the client to take each piece of an answer
};

// The connections whose TLS handshake completed since the server started, and how many of them chose
// HTTP/2.
struct ConnectionCounts {
    std::int64_t handshakes = 0;
    std::int64_t http2 = 0;
};

class TlsConnectionServer final : public httplib::Server {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Reads the PEM certificate chain and key; nullptr with a message when they cannot be used. With
    // `offerHttp2` false the handshake offers HTTP/1.1 alone.
    static std::unique_ptr<TlsConnectionServer> create(const std::string& certificateFile,
                                                       const std::string& keyFile, ConnectionLimits limits,
                                                       std::string* error, bool offerHttp2 = true);
    ~TlsConnectionServer() override;

    // What answers every request that arrives over HTTP/2; requests over HTTP/1.1 go through the routes
    // set with Get(), Post() and the others, which should call the same handler.
    void setHttp2Handler(Handler handler) { m_http2Handler = std::move(handler); }
    bool offersHttp2() const { return m_offerHttp2; }
    ConnectionCounts connectionCounts() const { return {m_handshakes.load(), m_http2Connections.load()}; }

    // Lets more connections wait to be accepted than cpp-httplib's own backlog of 5, so a burst of
    // clients is not answered with dropped SYNs. Call after binding.
    void widenBacklog();

    // The connections each client address holds now, and those waiting for a turn (for tests).
    std::map<std::string, int> connectionsByAddress() const;
    std::map<std::string, int> waitingByAddress() const;

private:
    TlsConnectionServer(SSL_CTX* context, ConnectionLimits limits, bool offerHttp2);
    bool process_and_close_socket(socket_t sock) override;
    bool stopping() const;

    struct AddressUse {
        int held = 0;
        int waiting = 0;
    };
    friend class AddressSlot;

    SSL_CTX* m_context;
    ConnectionLimits m_limits;
    bool m_offerHttp2;
    Handler m_http2Handler;
    std::atomic<std::int64_t> m_handshakes{0};
    std::atomic<std::int64_t> m_http2Connections{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_slotFreed;
    std::map<std::string, AddressUse> m_addresses;
};

} // namespace kivo::gatewaysim
