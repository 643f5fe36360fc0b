#include "http2_connection.h"

#include <nghttp2/nghttp2.h>
#include <openssl/err.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace kivo::gatewaysim {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait may block before the connection looks again at its deadlines and the server.
constexpr std::chrono::milliseconds kWaitSlice{100};
// Body bytes a handler may make ahead of what the client has taken; past that its provider waits, so a
// huge answer costs the gateway no more memory over HTTP/2 than over HTTP/1.1.
constexpr std::size_t kAheadPerStream = 256 * 1024;
// Frames taken from the session before they are written to TLS.
constexpr std::size_t kOutgoingBatch = 64 * 1024;
// How long answers under way may still go out once the server stops.
constexpr std::chrono::milliseconds kStopGrace{1000};
// The window each stream (and the connection) offers for request bodies.
constexpr int kWindow = 1 << 20;

// Headers that belong to an HTTP/1.1 connection and have no place in HTTP/2 (RFC 9113, 8.2.2).
bool isConnectionHeader(const std::string& lowered) {
    return lowered == "connection" || lowered == "keep-alive" || lowered == "transfer-encoding" ||
           lowered == "upgrade" || lowered == "proxy-connection" || lowered == "content-length";
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One request stream. The connection thread owns the request and the frames; the handler's thread and
// the connection thread share the answer through the mutex.
struct Stream {
    explicit Stream(std::int32_t streamId)
        : id(streamId) {}

    const std::int32_t id;
    const Clock::time_point begun = Clock::now();
    httplib::Request request; // filled by the connection thread until the handler starts
    std::string target;
    bool tooLarge = false;
    bool dispatched = false;
    bool submitted = false; // the response headers were handed to the session
    std::thread worker;

    std::mutex mutex;
    std::condition_variable room; // the client took body bytes, or the stream closed
    bool answered = false;        // status and headers are ready
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string pending; // body bytes made and not yet framed, from pendingStart on
    std::size_t pendingStart = 0;
    bool ended = false;      // the body is complete
    bool broken = false;     // the body will never be complete: the stream is reset after what was made
    bool closed = false;     // the stream is over for the session; nothing more is framed
    bool workerDone = false; // the handler's thread has nothing left to do

    std::size_t available() const { return pending.size() - pendingStart; }
};

} // namespace

struct Http2Connection::Impl {
    Impl(int sock_, SSL* ssl_, Handler handler_, Http2Settings settings_, std::function<bool()> stopping_,
         std::function<bool()> makeWay_, std::string peer_)
        : sock(sock_)
        , ssl(ssl_)
        , handler(std::move(handler_))
        , settings(settings_)
        , stopping(std::move(stopping_))
        , makeWay(std::move(makeWay_))
        , peer(std::move(peer_)) {}

    int sock;
    SSL* ssl;
    Handler handler;
    Http2Settings settings;
    std::function<bool()> stopping;
    std::function<bool()> makeWay;
    std::string peer;

    nghttp2_session* session = nullptr;
    int wake = -1; // written by handler threads when a stream has news
    std::map<std::int32_t, std::shared_ptr<Stream>> streams;
    std::mutex newsMutex;
    std::set<std::int32_t> news;
    std::string outgoing;
    Clock::time_point lastActivity = Clock::now();
    Clock::time_point lastWrite = Clock::now();
    bool servedAny = false;

    Stream* streamOf(std::int32_t id) {
        return static_cast<Stream*>(nghttp2_session_get_stream_user_data(session, id));
    }

    // ---- handler threads ---------------------------------------------------------------------

    void tell(std::int32_t id) {
        {
            std::lock_guard lock(newsMutex);
            news.insert(id);
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }

    void run(Stream& s) {
        httplib::Response res;
        if (s.tooLarge) {
            res.status = 413;
        } else {
            try {
                handler(s.request, res);
            } catch (...) {
                res = httplib::Response();
                res.status = 500;
            }
        }
        if (res.status < 0)
            res.status = 200;
        const bool provided = bool(res.content_provider_);
        std::optional<std::size_t> length;
        if (!provided)
            length = res.body.size();
        else if (!res.is_chunked_content_provider_)
            length = res.content_length_;
        {
            std::lock_guard lock(s.mutex);
            s.status = res.status;
            for (const auto& [name, value] : res.headers) {
                std::string key = lowered(name);
                if (!isConnectionHeader(key))
                    s.headers.emplace_back(std::move(key), value);
            }
            if (length)
                s.headers.emplace_back("content-length", std::to_string(*length));
            s.answered = true;
            if (!provided) {
                s.pending = std::move(res.body);
                s.ended = true;
            }
        }
        tell(s.id);
        if (provided) {
            const bool complete = provide(s, res, length);
            res.content_provider_success_ = complete;
            {
                std::lock_guard lock(s.mutex);
                if (complete)
                    s.ended = true;
                else
                    s.broken = true;
            }
            tell(s.id);
        }
        std::lock_guard lock(s.mutex);
        s.workerDone = true;
    }

    // Runs the response's content provider the way cpp-httplib does over HTTP/1.1; false when it gave up
    // or the stream closed before the body was whole.
    bool provide(Stream& s, httplib::Response& res, std::optional<std::size_t> length) {
        std::size_t offset = 0;
        bool more = true;
        httplib::DataSink sink;
        sink.write = [&s, &offset, this](const char* data, std::size_t size) {
            {
                std::unique_lock lock(s.mutex);
                s.room.wait(lock, [&s] { return s.closed || s.available() < kAheadPerStream; });
                if (s.closed)
                    return false;
                if (s.pendingStart > 0) {
                    s.pending.erase(0, s.pendingStart);
                    s.pendingStart = 0;
                }
                s.pending.append(data, size);
            }
            offset += size;
            tell(s.id);
            return true;
        };
        sink.is_writable = [&s] {
            std::lock_guard lock(s.mutex);
            return !s.closed;
        };
        sink.done = [&more] { more = false; };
        const auto open = [&s] {
            std::lock_guard lock(s.mutex);
            return !s.closed;
        };
        if (!length) {
            while (more && open())
                if (!res.content_provider_(offset, 0, sink))
                    return false;
            return !more;
        }
        while (offset < *length && open())
            if (!res.content_provider_(offset, *length - offset, sink))
                return false;
        return offset >= *length;
    }

    // ---- the connection thread ---------------------------------------------------------------

    void dispatch(const std::shared_ptr<Stream>& stream) {
        Stream& s = *stream;
        s.dispatched = true;
        servedAny = true;
        httplib::Request& req = s.request;
        const auto query = s.target.find('?');
        req.target = s.target;
        req.path = httplib::detail::decode_url(s.target.substr(0, query), false);
        if (query != std::string::npos)
            httplib::detail::parse_query_text(s.target.substr(query + 1), req.params);
        req.version = "HTTP/2";
        req.remote_addr = peer;
        try {
            s.worker = std::thread([this, stream] { run(*stream); });
        } catch (const std::system_error&) {
            nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, s.id, NGHTTP2_REFUSED_STREAM);
            std::lock_guard lock(s.mutex);
            s.workerDone = true;
        }
    }

    static ssize_t readBody(nghttp2_session*, std::int32_t, std::uint8_t* buf, std::size_t length,
                            std::uint32_t* flags, nghttp2_data_source* source, void*) {
        Stream& s = *static_cast<Stream*>(source->ptr);
        std::lock_guard lock(s.mutex);
        const std::size_t available = s.available();
        if (available > 0) {
            const std::size_t n = std::min(length, available);
            std::memcpy(buf, s.pending.data() + s.pendingStart, n);
            s.pendingStart += n;
            if (s.pendingStart == s.pending.size()) {
                s.pending.clear();
                s.pendingStart = 0;
            }
            s.room.notify_all();
            if (n == available && s.ended)
                *flags |= NGHTTP2_DATA_FLAG_EOF;
            return static_cast<ssize_t>(n);
        }
        if (s.ended) {
            *flags |= NGHTTP2_DATA_FLAG_EOF;
            return 0;
        }
        // What was made has gone out; the stream is reset (INTERNAL_ERROR), as a connection that closes
        // part-way through an HTTP/1.1 answer.
        if (s.broken)
            return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
        return NGHTTP2_ERR_DEFERRED;
    }

    // Hands the session what the handler threads produced since the last look.
    void takeNews() {
        std::set<std::int32_t> ids;
        {
            std::lock_guard lock(newsMutex);
            ids.swap(news);
        }
        for (const std::int32_t id : ids) {
            const auto it = streams.find(id);
            if (it == streams.end())
                continue;
            Stream& s = *it->second;
            std::vector<std::pair<std::string, std::string>> headers;
            int status = 0;
            {
                std::lock_guard lock(s.mutex);
                if (!s.answered || s.closed)
                    continue;
                if (!s.submitted) {
                    headers = s.headers;
                    status = s.status;
                }
            }
            if (s.submitted) {
                nghttp2_session_resume_data(session, id); // fails harmlessly when it was not waiting
                continue;
            }
            s.submitted = true;
            const std::string statusText = std::to_string(status);
            std::vector<nghttp2_nv> nva;
            const auto add = [&nva](const std::string& name, const std::string& value) {
                nva.push_back({reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
                               reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
                               value.size(), NGHTTP2_NV_FLAG_NONE});
            };
            const std::string statusName = ":status";
            add(statusName, statusText);
            for (const auto& [name, value] : headers)
                add(name, value);
            nghttp2_data_provider body{};
            body.source.ptr = &s;
            body.read_callback = &Impl::readBody;
            nghttp2_submit_response(session, id, nva.data(), nva.size(), &body);
        }
        reap();
    }

    // Forgets closed streams whose handler has finished.
    void reap() {
        for (auto it = streams.begin(); it != streams.end();) {
            Stream& s = *it->second;
            bool over = false;
            {
                std::lock_guard lock(s.mutex);
                over = s.closed && (s.workerDone || !s.dispatched);
            }
            if (!over) {
                ++it;
                continue;
            }
            if (s.worker.joinable())
                s.worker.join();
            it = streams.erase(it);
        }
    }

    bool openStreams() const {
        return std::any_of(streams.begin(), streams.end(), [](const auto& entry) {
            std::lock_guard lock(entry.second->mutex);
            return !entry.second->closed;
        });
    }

    // Writes what the session has to send, as far as TLS takes it now; false when the connection broke.
    bool flush() {
        if (outgoing.empty())
            lastWrite = Clock::now();
        for (;;) {
            while (outgoing.size() < kOutgoingBatch) {
                const std::uint8_t* data = nullptr;
                const ssize_t n = nghttp2_session_mem_send(session, &data);
                if (n < 0)
                    return false;
                if (n == 0)
                    break;
                outgoing.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
            }
            if (outgoing.empty())
                return true;
            const int written =
                SSL_write(ssl, outgoing.data(), static_cast<int>(std::min<std::size_t>(outgoing.size(), INT_MAX)));
            if (written > 0) {
                outgoing.erase(0, static_cast<std::size_t>(written));
                lastWrite = Clock::now();
                continue;
            }
            const int reason = SSL_get_error(ssl, written);
            return reason == SSL_ERROR_WANT_WRITE || reason == SSL_ERROR_WANT_READ;
        }
    }

    // Feeds the session what TLS has; false when the client left or broke the protocol.
    bool receive() {
        char buffer[16 * 1024];
        for (;;) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n > 0) {
                lastActivity = Clock::now();
                const ssize_t used = nghttp2_session_mem_recv(
                    session, reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n));
                if (used < 0)
                    return false;
                continue;
            }
            const int reason = SSL_get_error(ssl, n);
            return reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE;
        }
    }

    // A request begun and not whole within the read time, or nothing open for the keep-alive time.
    bool overdue() {
        const auto now = Clock::now();
        for (const auto& [id, s] : streams)
            if (!s->dispatched && now - s->begun > settings.requestRead)
                return true;
        if (openStreams())
            return false;
        if (now - lastActivity > settings.keepAlive)
            return true;
        return servedAny && makeWay && makeWay();
    }

    void serve() {
        if (open())
            loop();
        finish();
    }

    // The wake-up descriptor and the session with its settings; false when either cannot be had.
    bool open() {
        wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake < 0)
            return false;
        nghttp2_session_callbacks* callbacks = nullptr;
        if (nghttp2_session_callbacks_new(&callbacks) != 0)
            return false;
        nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &Impl::onBeginHeaders);
        nghttp2_session_callbacks_set_on_header_callback(callbacks, &Impl::onHeader);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &Impl::onData);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &Impl::onFrame);
        nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &Impl::onStreamClose);
        const int made = nghttp2_session_server_new(&session, callbacks, this);
        nghttp2_session_callbacks_del(callbacks);
        if (made != 0) {
            session = nullptr;
            return false;
        }
        const nghttp2_settings_entry entries[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, static_cast<std::uint32_t>(settings.maxConcurrentStreams)},
            {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, kWindow},
        };
        nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, entries, std::size(entries));
        nghttp2_session_set_local_window_size(session, NGHTTP2_FLAG_NONE, 0, kWindow);
        return true;
    }

    void loop() {
        std::optional<Clock::time_point> stopDeadline;

        for (;;) {
            takeNews();
            if (!flush())
                break;
            if (!nghttp2_session_want_read(session) && !nghttp2_session_want_write(session) &&
                outgoing.empty())
                break;
            if (stopping() && !stopDeadline) {
                // GOAWAY: no new streams; the ones under way end (their handlers see the stop too) and
                // their answers go out, within a grace time.
                nghttp2_submit_goaway(session, NGHTTP2_FLAG_NONE,
                                      nghttp2_session_get_last_proc_stream_id(session), NGHTTP2_NO_ERROR,
                                      nullptr, 0);
                stopDeadline = Clock::now() + kStopGrace;
                continue;
            }
            if (stopDeadline && Clock::now() > *stopDeadline)
                break;
            if (!stopDeadline && overdue()) {
                // GOAWAY, then whatever of it TLS takes at once.
                nghttp2_session_terminate_session(session, NGHTTP2_NO_ERROR);
                flush();
                break;
            }
            if (!outgoing.empty() && Clock::now() - lastWrite > settings.write)
                break;
            pollfd entries[2] = {{sock, static_cast<short>(POLLIN | (outgoing.empty() ? 0 : POLLOUT)), 0},
                                 {wake, POLLIN, 0}};
            const int ready = SSL_pending(ssl) > 0 ? 1 : ::poll(entries, 2, int(kWaitSlice.count()));
            if (ready < 0 && errno != EINTR)
                break;
            if (entries[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(wake, &count, sizeof count);
            }
            if ((SSL_pending(ssl) > 0 || (entries[0].revents & (POLLIN | POLLHUP | POLLERR))) && !receive())
                break;
        }
    }

    // Ends every stream for its handler and waits for the handler threads.
    void finish() {
        for (auto& [id, s] : streams) {
            std::lock_guard lock(s->mutex);
            s->closed = true;
            s->room.notify_all();
        }
        for (auto& [id, s] : streams)
            if (s->worker.joinable())
                s->worker.join();
        streams.clear();
        if (session)
            nghttp2_session_del(session);
        session = nullptr;
        if (wake >= 0)
            ::close(wake);
        wake = -1;
        ERR_clear_error();
    }

    // ---- session callbacks -------------------------------------------------------------------

    static int onBeginHeaders(nghttp2_session* session, const nghttp2_frame* frame, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST)
            return 0;
        auto stream = std::make_shared<Stream>(frame->hd.stream_id);
        nghttp2_session_set_stream_user_data(session, stream->id, stream.get());
        self->streams[stream->id] = std::move(stream);
        return 0;
    }

    static int onHeader(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                        std::size_t nameLength, const std::uint8_t* value, std::size_t valueLength,
                        std::uint8_t, void* user) {
        auto* self = static_cast<Impl*>(user);
        if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST)
            return 0;
        Stream* s = self->streamOf(frame->hd.stream_id);
        if (!s)
            return 0;
        const std::string key(reinterpret_cast<const char*>(name), nameLength);
        std::string text(reinterpret_cast<const char*>(value), valueLength);
        if (key == ":method")
            s->request.method = std::move(text);
        else if (key == ":path")
            s->target = std::move(text);
        else if (key == ":authority")
            s->request.headers.emplace("Host", std::move(text));
        else if (key.empty() || key[0] != ':')
            s->request.headers.emplace(key, std::move(text));
        return 0;
    }

    static int onData(nghttp2_session*, std::uint8_t, std::int32_t id, const std::uint8_t* data,
                      std::size_t length, void* user) {
        auto* self = static_cast<Impl*>(user);
        Stream* s = self->streamOf(id);
        if (!s || s->dispatched)
            return 0;
        if (s->request.body.size() + length > self->settings.maxRequestBody)
            s->tooLarge = true;
        else
            s->request.body.append(reinterpret_cast<const char*>(data), length);
        return 0;
    }

    static int onFrame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
        auto* self = static_cast<Impl*>(user);
        if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
            !(frame->hd.flags & NGHTTP2_FLAG_END_STREAM))
            return 0;
        const auto it = self->streams.find(frame->hd.stream_id);
        if (it != self->streams.end() && !it->second->dispatched)
            self->dispatch(it->second);
        return 0;
    }

    static int onStreamClose(nghttp2_session*, std::int32_t id, std::uint32_t, void* user) {
        auto* self = static_cast<Impl*>(user);
        const auto it = self->streams.find(id);
        if (it == self->streams.end())
            return 0;
        Stream& s = *it->second;
        std::lock_guard lock(s.mutex);
        s.closed = true;
        s.room.notify_all();
        return 0;
    }
};

Http2Connection::Http2Connection(int sock, SSL* ssl, Handler handler, Http2Settings settings,
                                 std::function<bool()> stopping, std::function<bool()> makeWay,
                                 std::string peer)
    : d(std::make_unique<Impl>(sock, ssl, std::move(handler), settings, std::move(stopping),
                               std::move(makeWay), std::move(peer))) {
    // TLS may take part of what is offered and the rest later from another place in the buffer.
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

Http2Connection::~Http2Connection() = default;

void Http2Connection::serve() {
    d->serve();
}

} // namespace kivo::gatewaysim
