#pragma once
// One TLS connection on which the client chose HTTP/2 (ALPN "h2"), served with libnghttp2: the library
// does the framing, the header compression, the streams and the flow control; this class moves bytes
// between it and TLS, and runs each request's handler on a thread of its own, so one slow answer (a
// latency, a drip) never holds the others back. Handlers are the gateway's own cpp-httplib handlers: a
// request arrives as an httplib::Request, and whatever the handler puts in the httplib::Response (a
// whole body, a content provider with or without a length) goes out as DATA frames as it is produced.
// A provider that gives up part-way resets its stream, as an HTTP/1.1 connection would be closed.

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kivo::gatewaysim {

struct Http2Settings {
    int maxConcurrentStreams = 100;
    std::size_t maxRequestBody = 64 * 1024;      // a larger body is answered 413, as over HTTP/1.1
    std::chrono::milliseconds requestRead{3000}; // for a begun request to arrive whole
    std::chrono::milliseconds keepAlive{3000};   // with no stream open
    std::chrono::milliseconds write{10000};      // for the client to take what is waiting to go out
};

class Http2Connection {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // `sock` is non-blocking and `ssl` has completed its handshake; both stay the caller's. `stopping`
    // says when the server stops; `makeWay`, asked while no stream is open, says when this connection
    // should close for a connection of the same client that waits for its turn. `peer` is the
    // client's address, as handlers see it.
    Http2Connection(int sock, SSL* ssl, Handler handler, Http2Settings settings,
                    std::function<bool()> stopping, std::function<bool()> makeWay, std::string peer);
    ~Http2Connection();
    Http2Connection(const Http2Connection&) = delete;
    Http2Connection& operator=(const Http2Connection&) = delete;

    // Serves streams until the client leaves, goes idle, breaks the protocol or the server stops; every
    // handler thread has ended when this returns.
    void serve();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace kivo::gatewaysim
