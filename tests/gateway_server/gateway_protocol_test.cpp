// The local gateway over real loopback HTTPS: a client that trusts only the gateway's own authority, every
// request of the protocol, its header and parameter checks, saved places, faults and the admin port. The
// same tests run over HTTP/1.1 (cpp-httplib's client) and over HTTP/2 (Qt's client, which negotiates h2
// with the gateway and must have used it for every answer): see support/gateway_protocol.h.

#include "gateway_certificates.h"
#include "gateway_server.h"

#include "model/json.h"
#include "support/gateway_protocol.h"
#include "support/local_gateway.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

using namespace kivo;
using namespace kivo::gatewaysim;

namespace {

// The key is held as a std::string so it can be joined into request paths and searched for in
// captured log lines.
const std::string kKey(kDefaultApiKey);
// Every protocol route sits under this service, key and version prefix, and it ends in a slash so
// tails such as "weather/location" append directly. headerAndPathChecks changes each segment in
// turn: another key gives 401, while another service or version gives 404.
const std::string kPrefix = "/aa_service=server7/aa_apikey=" + kKey + "/v1/";
// The expected local times and expiry strings in the tests below rest on this starting clock, so a
// change to the default fails here at compile time rather than in scattered comparisons.
static_assert(kivo::test::LocalGateway::kDefaultClockMs == 1781956800000); // 2026-06-20T12:00:00Z

// Each answer is reduced to what both transports can report, so every test slot reads the same
// fields whether it ran over HTTP/1.1 or HTTP/2.
struct Reply {
    int status = -1; // -1: no answer (the connection failed or broke)
    std::string body;
    std::string contentType;
    // Only http2Request sets this field, and toReply leaves it false. fetch reads it only in
    // HTTP/2 mode, to count answers that came over another protocol.
    bool http2 = false;
};

// These are the headers the app sends, with schema version 2; schema 1 or no schema gets 400. An
// empty user leaves Kivo-User-Id out entirely, which differs from sending it empty as
// emptyUserIdIsUnauthorised does.
httplib::Headers headers(const std::string& user = "user-a") {
    httplib::Headers h{{"X-Schema-Version", "2"}, {"Kivo-App-Id", "kivo.app"}, {"Kivo-Idfv", ""}};
    if (!user.empty())
        h.emplace("Kivo-User-Id", user);
    return h;
}

// A failed result, such as a refused connection, a failed TLS check or a broken answer, gives the
// default Reply with status -1 and an empty body.
Reply toReply(const httplib::Result& result) {
    if (!result)
        return {};
    return {result->status, result->body, result->get_header_value("Content-Type")};
}

// One request through Qt's client, which offers h2 in its TLS handshake, trusting only `caFile`. Usable
// from any thread: it runs its own event loop.
Reply http2Request(const std::string& url, const std::string& caFile, const std::string& method,
                   const httplib::Headers& h, const std::string& body = {},
                   const std::string& contentType = {}) {
    // A new manager is made for each request and destroyed on return, so no connection carries
    // over from one request to the next.
    QNetworkAccessManager session;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    // This starts from the default TLS configuration but replaces its authority list with the
    // certificates in `caFile`. A path that holds no certificate leaves the list empty, so
    // verification fails and the status stays -1, which untrustedClientsFailVerification relies
    // on.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(caFile)));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    // This attribute lets Qt offer h2 in the handshake. Whether h2 was actually used is read back
    // from Http2WasUsedAttribute after the answer arrives.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    // A stalled answer ends with an error after 30 s instead of hanging the test;
    // stopEndsPendingDelays uses the same 30 s bound.
    request.setTransferTimeout(30000);
    // Headers are set raw, one per entry, so entries with empty values such as Kivo-Idfv are still
    // sent.
    for (const auto& [name, value] : h)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    QNetworkReply* reply = nullptr;
    // Only POST sends a body and a content type. Any method other than POST or DELETE is sent as a
    // GET.
    if (method == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(contentType));
        reply = session.post(request, QByteArray::fromStdString(body));
    } else if (method == "DELETE") {
        reply = session.deleteResource(request);
    } else {
        reply = session.get(request);
    }
    // The request makes progress only while an event loop runs on this thread. Running a local
    // loop is what lets this function work from the worker thread in stopEndsPendingDelays.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply has already finished, its finished signal will not come again, and exec would
    // then wait forever.
    if (!reply->isFinished())
        loop.exec();
    Reply r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports 4xx and 5xx answers as errors too; any other error means the answer broke off.
    const bool broken = reply->error() != QNetworkReply::NoError && (!status.isValid() || status.toInt() < 400);
    // For example, a 404 carries both an error and status 404, so it is kept as an answer. A
    // connection cut mid-body has either no status or a status below 400 together with an error,
    // so it stays at -1 with no body.
    if (!broken && status.isValid()) {
        r.status = status.toInt();
        r.body = reply->readAll().toStdString();
        r.contentType = reply->rawHeader("Content-Type").toStdString();
    }
    // This is read even for broken replies, but fetch counts it only when a status came back.
    r.http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    // The reply is deleted here, before the manager that made it is destroyed at return.
    delete reply;
    return r;
}

// A body that is not a JSON object, such as an empty body, an HTML page or an array, yields an
// empty object. Checks like contains("error") then fail rather than throw.
QJsonObject jsonObject(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

// The whole file is read as bytes so authority files can be compared byte for byte. A missing file
// gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// This builds the smallest place the save route accepts, with a code, a name, the provider and a
// type. The tests expect saves to be matched by code per user, and the name serves only as a
// label.
Location place(const std::string& code, const std::string& name) {
    Location l;
    l.locationName = name;
    l.code = code;
    l.provider = "accuweather";
    l.locationType = "City";
    return l;
}

// Codes of well-known bundled places, for saving.
const std::vector<std::string> kCodes = {"2988507", "2643743", "1850147", "5128581", "2950159",
                                         "3117735", "3169070", "2759794", "2657896", "3094802"};

} // namespace

// Each test slot gets a new gateway from init and drops it in cleanup. Protocol requests go
// through fetch, get, post and del, so one slot body serves whichever protocol m_protocol picks.
// Admin requests go over plain HTTP to a separate port and so do not depend on the protocol under
// test.
class GatewayProtocolTest : public QObject {
    Q_OBJECT

    const kivo::test::GatewayProtocol m_protocol =
        kivo::test::gatewayProtocolUnderTest(kivo::test::GatewayProtocol::http1);
    // m_gateway owns the running gateway, and m_server points into it. The pointer must be taken
    // again after every start, as in startServer and savedPlacesSurviveARestart, and cleared
    // before m_gateway is reset.
    std::unique_ptr<kivo::test::LocalGateway> m_gateway;
    GatewayServer* m_server = nullptr;
    // This is atomic because fetch can run on the worker thread started by stopEndsPendingDelays.
    std::atomic<int> m_answersNotOverHttp2{0};
    // The log callback installed by startServer writes to m_log, so reads made while a gateway
    // runs take this lock.
    std::mutex m_logMutex;
    std::vector<std::string> m_log;

    // A new HTTP/1.1 TLS client is made per request. It trusts only the gateway's authority file
    // and gives up on reads after 10 s.
    std::unique_ptr<httplib::SSLClient> client() {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", m_server->port());
        c->set_ca_cert_path(m_server->caFile().string().c_str());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(10, 0);
        return c;
    }

    // One request over the protocol under test. Over HTTP/2, an answer that came over anything else is
    // counted, and fails the test at its end.
    Reply fetch(const std::string& method, const std::string& target, const httplib::Headers& h,
                const std::string& body = {}, const std::string& contentType = {}) {
        // The HTTP/1.1 branch sends the target exactly as given, query included. get uses its own
        // Params overload instead of this path.
        if (m_protocol == kivo::test::GatewayProtocol::http1) {
            if (method == "POST")
                return toReply(client()->Post(target.c_str(), h, body, contentType.c_str()));
            if (method == "DELETE")
                return toReply(client()->Delete(target.c_str(), h));
            return toReply(client()->Get(target.c_str(), h));
        }
        const Reply r = http2Request("https://127.0.0.1:" + std::to_string(m_server->port()) + target,
                                     m_server->caFile().string(), method, h, body, contentType);
        // Answers that never arrived (-1) are not counted, since nothing was negotiated for them.
        // Every answer that did arrive must have come over h2, and cleanup fails the test
        // otherwise.
        if (r.status >= 0 && !r.http2)
            ++m_answersNotOverHttp2;
        return r;
    }

    // Under HTTP/1.1, httplib encodes the Params itself. Under HTTP/2, the same helper builds the
    // query string, so both protocols send the same target. Params is a multimap, so repeated keys
    // are all sent.
    Reply get(const std::string& tail, const httplib::Params& params, const httplib::Headers& h = headers()) {
        if (m_protocol == kivo::test::GatewayProtocol::http1)
            return toReply(client()->Get((kPrefix + tail).c_str(), params, h));
        return fetch("GET",
                     kPrefix + tail + (params.empty() ? "" : "?" + httplib::detail::params_to_query_str(params)),
                     h);
    }
    // Every save goes out as JSON with provider=accuweather in the query, under the prefix.
    Reply post(const std::string& tail, const std::string& body, const httplib::Headers& h = headers()) {
        return fetch("POST", kPrefix + tail + "?provider=accuweather", h, body, "application/json");
    }
    // Deletes carry the same provider query as saves. The id is appended to the tail by the
    // caller.
    Reply del(const std::string& tail, const httplib::Headers& h = headers()) {
        return fetch("DELETE", kPrefix + tail + "?provider=accuweather", h);
    }
    // Admin requests use plain HTTP on their own port, with none of the user or schema headers. A
    // POST has no body, and any other method is sent as a GET.
    Reply admin(const std::string& method, const std::string& path) {
        httplib::Client c("127.0.0.1", m_server->adminPort());
        return toReply(method == "POST" ? c.Post(path.c_str()) : c.Get(path.c_str()));
    }

    // This lists one user's saved places, sorted by creation time. Pages start at 1, since page 0
    // is refused in parameterChecks. The default "DESC" puts the newest first.
    Reply savedPage(const std::string& user, int page, int pageSize, const std::string& direction = "DESC") {
        return get("weather/location",
                   {{"idfv", ""},
                    {"provider", "accuweather"},
                    {"page", std::to_string(page)},
                    {"pageSize", std::to_string(pageSize)},
                    {"sortDirection", direction},
                    {"sortBy", "createdAt"}},
                   headers(user));
    }

    // This returns the id the gateway assigned. It returns an empty string on a non-200 answer or
    // when the body has no id, which is how a refused ninth save looks in eightPlaceLimit.
    std::string saveAs(const std::string& user, const std::string& code) {
        // Each save moves the clock forward by one second, so successive saves get strictly later
        // creation times and pagingNewestFirst can expect an exact order.
        m_server->clock().advance(1000);
        const Reply r = post("weather/location", encodeJson(place(code, "P" + code)), headers(user));
        if (r.status != 200)
            return {};
        auto saved = decodeJson<Location>(r.body);
        return saved && saved->id ? *saved->id : std::string();
    }

    // The log hook always replaces any hook given in the options. The assignment below destroys
    // the gateway that init made before the new one is started, so a test that passes its own
    // options runs against that gateway alone.
    void startServer(GatewayOptions options = {}) {
        options.log = [this](std::string_view line) {
            std::lock_guard lock(m_logMutex);
            m_log.emplace_back(line);
        };
        m_gateway = std::make_unique<kivo::test::LocalGateway>(std::move(options));
        QVERIFY2(m_gateway->start(), m_gateway->error().c_str());
        // The server reference is taken only after a successful start, because fetch and admin
        // read its ports and authority file.
        m_server = &m_gateway->server();
    }

private slots:
    // The chosen protocol is printed once, so a log shows which transport a run used.
    void initTestCase() { qInfo("over %s", kivo::test::gatewayProtocolName(m_protocol)); }

    // Between cleanup and this point no gateway exists, so the log and the HTTP/2 counter can be
    // cleared before the new gateway can write to them.
    void init() {
        m_log.clear();
        m_answersNotOverHttp2 = 0;
        startServer();
    }

    // The pointer is cleared before the gateway it points into is destroyed. The HTTP/2 check runs
    // last, so it fails the slot that just ran.
    void cleanup() {
        m_server = nullptr;
        m_gateway.reset();
        QCOMPARE(m_answersNotOverHttp2.load(), 0);
    }

    // ---- every request answers its document, and the app's strict decoders accept it ----------

    void everyRequestDecodes() {
        // This walks the app's flow in order: info, daily, hourly, keyword search, coordinate
        // search, saving the place found, listing it and deleting it. Each answer must pass the
        // app's strict decoders.
        const Reply info =
            get("weather/location/info",
                {{"idfv", ""}, {"provider", "accuweather"}, {"codeType", "provider"}, {"code", "2988507"}});
        QCOMPARE(info.status, 200);
        // A match at position 0 means the content type starts with application/json, which still
        // allows a charset parameter after it.
        QVERIFY(info.contentType.find("application/json") == 0);
        const auto dto = decodeJson<WeatherDataDTO>(info.body);
        // error() is called only when decoding failed, so a successful result never has its error
        // read.
        QVERIFY2(dto, dto ? "" : dto.error().message().c_str());
        QCOMPARE(dto->locationName.value_or(""), std::string("Paris"));
        QVERIFY(dto->current && dto->current->temperature && dto->current->temperature->metric &&
                dto->current->temperature->imperial);

        const Reply daily = get("weather/forecast/daily", {{"idfv", ""},
                                                           {"codeType", "ACCUWEATHER"},
                                                           {"code", "2988507"},
                                                           {"days", "15"},
                                                           {"language", "en"},
                                                           {"metric", "true"}});
        QCOMPARE(daily.status, 200);
        const auto days = decodeJson<DailyItemForecast>(daily.body);
        QVERIFY2(days, days ? "" : days.error().message().c_str());
        // Asking for days=15 must give exactly 15 daily entries.
        QCOMPARE(days->forecast.daily.size(), std::size_t(15));

        const Reply hourly = get("weather/forecast/hourly", {{"idfv", ""},
                                                             {"codeType", "ACCUWEATHER"},
                                                             {"code", "2988507"},
                                                             {"hours", "120"},
                                                             {"metric", "false"}});
        QCOMPARE(hourly.status, 200);
        const auto hours = decodeJson<HourlyItemForecast>(hourly.body);
        QVERIFY2(hours, hours ? "" : hours.error().message().c_str());
        QCOMPARE(hours->forecast.hourly.size(), std::size_t(120));
        QCOMPARE(hours->forecast.hourly[0].temperature->unitType,
                 std::int64_t(18)); // °F when metric is false

        const Reply search =
            get("weather/location/search", {{"idfv", ""}, {"provider", "accuweather"}, {"keyword", "Lon"}});
        QCOMPARE(search.status, 200);
        const auto hits = decodeJson<LocationList>(search.body);
        QVERIFY2(hits, hits ? "" : hits.error().message().c_str());
        QVERIFY(!hits->locationList->empty());

        const Reply near = get("weather/location/coordinates/search",
                               {{"idfv", ""}, {"provider", "accuweather"}, {"latLong", "48.8566:2.3522"}});
        QCOMPARE(near.status, 200);
        const auto found = decodeJson<Location>(near.body);
        QVERIFY2(found, found ? "" : found.error().message().c_str());
        QCOMPARE(found->code.value_or(""), std::string("2988507"));
        QCOMPARE(found->provider.value_or(""), std::string("accuweather"));
        QCOMPARE(found->localTime.value_or(""), std::string("2026-06-20T14:00:00+02:00"));
        QCOMPARE(found->locationCountry->id.value_or(""), std::string("FR"));
        QCOMPARE(found->locationCountry->name.value_or(""), std::string("France"));

        // The place is saved exactly as the coordinate search returned it, the way the app saves a
        // place it has looked up.
        const Reply saved = post("weather/location", encodeJson(*found));
        QCOMPARE(saved.status, 200);
        const auto savedPlace = decodeJson<Location>(saved.body);
        QVERIFY(savedPlace && savedPlace->id && !savedPlace->id->empty());

        const Reply list = savedPage("user-a", 1, 8);
        QCOMPARE(list.status, 200);
        const auto page = decodeJson<LocationList>(list.body);
        QVERIFY2(page, page ? "" : page.error().message().c_str());
        QCOMPARE(page->locationList->size(), std::size_t(1));
        QCOMPARE(page->locationList->at(0).id, savedPlace->id);

        const Reply removed = del("weather/location/" + *savedPlace->id);
        QCOMPARE(removed.status, 200);
        QVERIFY(!removed.body.empty()); // the app counts a delete as done only when a body comes back
        // After the delete, the user's list must be empty again.
        QCOMPARE(decodeJson<LocationList>(savedPage("user-a", 1, 8).body)->locationList->size(),
                 std::size_t(0));
    }

    // ---- checks before any request is served ---------------------------------------------------

    void headerAndPathChecks_data() {
        // Each row gives the path, the user, the schema and the expected status. An empty user or
        // schema leaves that header out of the request.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<int>("status");
        // The valid row's list request passes every parameter check, so in each row only the path
        // and headers decide the status.
        const QString list = QString::fromStdString(kPrefix) + "weather/location?page=1";
        QTest::newRow("valid") << list << "u"
                               << "2" << 200;
        QTest::newRow("wrong key")
            << "/aa_service=server7/aa_apikey=H4TQ7ZKM2XPB9WDC6RJF8NVX/v1/weather/location"
            << "u"
            << "2" << 401;
        // A key that matches only the start of the real key is refused, so the key is compared
        // whole.
        QTest::newRow("key prefix only") << "/aa_service=server7/aa_apikey=H4TQ/v1/weather/location"
                                         << "u"
                                         << "2" << 401;
        QTest::newRow("no user") << list << ""
                                 << "2" << 401;
        QTest::newRow("schema 1") << list << "u"
                                  << "1" << 400;
        QTest::newRow("no schema") << list << "u"
                                   << "" << 400;
        QTest::newRow("unknown route") << QString::fromStdString(kPrefix) + "weather/radar"
                                       << "u"
                                       << "2" << 404;
        // Under the right key, an unknown version or service gives 404 rather than 401. Such a
        // path counts as no route at all.
        QTest::newRow("other version")
            << "/aa_service=server7/aa_apikey=" + QString::fromStdString(kKey) + "/v2/weather/location"
            << "u"
            << "2" << 404;
        QTest::newRow("other service")
            << "/aa_service=server8/aa_apikey=" + QString::fromStdString(kKey) + "/v1/weather/location"
            << "u"
            << "2" << 404;
        QTest::newRow("root") << "/"
                              << "u"
                              << "2" << 404;
    }

    // The headers are built by hand rather than with headers(), so a row can leave the user or
    // schema out. Every refusal must carry a JSON body with an "error" key.
    void headerAndPathChecks() {
        QFETCH(QString, path);
        QFETCH(QString, user);
        QFETCH(QString, schema);
        QFETCH(int, status);
        httplib::Headers h;
        if (!user.isEmpty())
            h.emplace("Kivo-User-Id", user.toStdString());
        if (!schema.isEmpty())
            h.emplace("X-Schema-Version", schema.toStdString());
        const Reply r = fetch("GET", path.toStdString(), h);
        QCOMPARE(r.status, status);
        if (status != 200)
            QVERIFY(jsonObject(r.body).contains("error"));
    }

    // A Kivo-User-Id header that is present but empty is refused with 401, the same as when the
    // header is missing.
    void emptyUserIdIsUnauthorised() {
        httplib::Headers h{{"X-Schema-Version", "2"}, {"Kivo-User-Id", ""}};
        QCOMPARE(get("weather/location", {{"page", "1"}}, h).status, 401);
    }

    // The app id is compared only when the options set one. headerAndPathChecks sends no app id at
    // all and still gets 200 from the default gateway.
    void appIdIsCheckedWhenConfigured() {
        GatewayOptions options;
        options.appId = "kivo.app";
        startServer(options);
        QCOMPARE(get("weather/location", {{"page", "1"}}).status, 200);
        auto h = headers();
        // Headers is a multimap, so the old value is erased first. Without that, emplace would add
        // a second Kivo-App-Id beside the first.
        h.erase("Kivo-App-Id");
        h.emplace("Kivo-App-Id", "someone.else");
        QCOMPARE(get("weather/location", {{"page", "1"}}, h).status, 401);
    }

    // The rows probe the edges of each parameter: days must be 1 to 45, hours up to 240 but not
    // negative, latitude at most 90, and page a positive integer. An info codeType must be
    // provider or countryCode, and a daily codeType must be ACCUWEATHER.
    void parameterChecks_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("info ok") << "weather/location/info"
                                 << "codeType=provider&code=2988507" << 200;
        QTest::newRow("info no code") << "weather/location/info"
                                      << "codeType=provider" << 400;
        QTest::newRow("info empty code") << "weather/location/info"
                                         << "codeType=provider&code=" << 400;
        QTest::newRow("info no codeType") << "weather/location/info"
                                          << "code=2988507" << 400;
        QTest::newRow("info odd codeType") << "weather/location/info"
                                           << "codeType=city&code=2988507" << 400;
        QTest::newRow("info unknown code") << "weather/location/info"
                                           << "codeType=provider&code=999999999" << 404;
        QTest::newRow("info country") << "weather/location/info"
                                      << "codeType=countryCode&code=FR" << 200;
        QTest::newRow("info unknown country") << "weather/location/info"
                                              << "codeType=countryCode&code=ZZ" << 404;
        QTest::newRow("info other provider") << "weather/location/info"
                                             << "provider=other&codeType=provider&code=2988507" << 400;
        // days=45 is the largest accepted value; 46 is refused in a later row.
        QTest::newRow("daily ok") << "weather/forecast/daily"
                                  << "codeType=ACCUWEATHER&code=2988507&days=45" << 200;
        // A country code also works as the code for a daily forecast.
        QTest::newRow("daily by country") << "weather/forecast/daily"
                                          << "codeType=ACCUWEATHER&code=US&days=1" << 200;
        // These rows leave codeType out, which "hourly ok" shows is allowed. Their 400 therefore
        // comes from days alone.
        QTest::newRow("daily no days") << "weather/forecast/daily"
                                       << "code=2988507" << 400;
        QTest::newRow("daily 0 days") << "weather/forecast/daily"
                                      << "code=2988507&days=0" << 400;
        QTest::newRow("daily 46 days") << "weather/forecast/daily"
                                       << "code=2988507&days=46" << 400;
        QTest::newRow("daily days text") << "weather/forecast/daily"
                                         << "code=2988507&days=ten" << 400;
        // days must be whole-number text; "1.5" and "ten" are both refused.
        QTest::newRow("daily days fraction") << "weather/forecast/daily"
                                             << "code=2988507&days=1.5" << 400;
        // metric takes only the words true or false, as sent in everyRequestDecodes, so "yes" is
        // refused.
        QTest::newRow("daily metric yes") << "weather/forecast/daily"
                                          << "code=2988507&days=3&metric=yes" << 400;
        QTest::newRow("daily other codeType") << "weather/forecast/daily"
                                              << "codeType=OTHER&code=2988507&days=3" << 400;
        QTest::newRow("hourly ok") << "weather/forecast/hourly"
                                   << "code=2988507&hours=240" << 200;
        QTest::newRow("hourly 241") << "weather/forecast/hourly"
                                    << "code=2988507&hours=241" << 400;
        QTest::newRow("hourly negative") << "weather/forecast/hourly"
                                         << "code=2988507&hours=-1" << 400;
        QTest::newRow("search no keyword") << "weather/location/search"
                                           << "provider=accuweather" << 400;
        // Negative latitude and positive longitude are accepted when both lie in range.
        QTest::newRow("coords ok") << "weather/location/coordinates/search"
                                   << "latLong=-33.8688:151.2093" << 200;
        QTest::newRow("coords one number") << "weather/location/coordinates/search"
                                           << "latLong=48.85" << 400;
        QTest::newRow("coords words") << "weather/location/coordinates/search"
                                      << "latLong=north:east" << 400;
        // A trailing character after the number is refused, so each coordinate must parse to the
        // end of its text.
        QTest::newRow("coords trailing") << "weather/location/coordinates/search"
                                         << "latLong=48.8:2.3x" << 400;
        QTest::newRow("coords latitude 91") << "weather/location/coordinates/search"
                                            << "latLong=91:0" << 400;
        // "nan" is refused even though some number parsers accept it.
        QTest::newRow("coords nan") << "weather/location/coordinates/search"
                                    << "latLong=nan:0" << 400;
        QTest::newRow("list page 0") << "weather/location"
                                     << "page=0" << 400;
        QTest::newRow("list page -1") << "weather/location"
                                      << "page=-1" << 400;
        QTest::newRow("list page 1.0") << "weather/location"
                                       << "page=1.0" << 400;
        // A page number beyond the 64-bit range gives 400 rather than wrapping to some other page.
        QTest::newRow("list page huge") << "weather/location"
                                        << "page=99999999999999999999" << 400;
        QTest::newRow("list pageSize 0") << "weather/location"
                                         << "page=1&pageSize=0" << 400;
        QTest::newRow("list sortBy name") << "weather/location"
                                          << "page=1&sortBy=name" << 400;
        QTest::newRow("list direction up") << "weather/location"
                                           << "page=1&sortDirection=UP" << 400;
    }

    void parameterChecks() {
        QFETCH(QString, route);
        QFETCH(QString, query);
        QFETCH(int, status);
        // The query is appended raw rather than passed as Params, so values like "code=" with
        // nothing after it reach the gateway unchanged.
        const std::string path = kPrefix + route.toStdString() + "?" + query.toStdString();
        const Reply r = fetch("GET", path, headers());
        QCOMPARE(r.status, status);
        // Every refusal must be JSON with a non-empty "message", which the app can show.
        if (status != 200) {
            QVERIFY(r.contentType.find("application/json") == 0);
            QVERIFY(!jsonObject(r.body).value("message").toString().isEmpty());
        }
    }

    // Each body here fails in a different way: not JSON, a number where a string belongs, no code,
    // an empty code, or an array instead of an object.
    void saveRejectsBodiesThatAreNotPlaces_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("not json") << "code=2988507";
        QTest::newRow("wrong type") << R"({"code":2988507})";
        QTest::newRow("no code") << R"({"locationName":"Paris"})";
        QTest::newRow("empty code") << R"({"code":""})";
        QTest::newRow("array") << R"([{"code":"2988507"}])";
    }

    // After each refused body, the user must still have nothing saved, so a rejected save stores
    // nothing.
    void saveRejectsBodiesThatAreNotPlaces() {
        QFETCH(QString, body);
        QCOMPARE(post("weather/location", body.toStdString()).status, 400);
        QCOMPARE(decodeJson<LocationList>(savedPage("user-a", 1, 8).body)->locationList->size(),
                 std::size_t(0));
    }

    // ---- saved places --------------------------------------------------------------------------

    void pagingNewestFirst() {
        // Eight saves, one second apart, give the order 7 down to 0 when the newest comes first.
        for (int i = 0; i < 8; ++i)
            QVERIFY(!saveAs("user-a", kCodes[static_cast<std::size_t>(i)]).empty());
        struct Case {
            int page, size;
            std::vector<int> expected; // indexes into kCodes, in answer order
            std::int64_t totalPages;
        };
        // For example, with page 2 and size 3, the newest-first order 7,6,5,4,3,2,1,0 yields
        // positions 3 to 5, which are 4,3,2. totalPages is 8/3 rounded up, so 3. Page 4 lies past
        // the end and returns an empty list with the same totals, not an error.
        const std::vector<Case> cases = {
            {1, 8, {7, 6, 5, 4, 3, 2, 1, 0}, 1},
            {1, 3, {7, 6, 5}, 3},
            {2, 3, {4, 3, 2}, 3},
            {3, 3, {1, 0}, 3},
            {4, 3, {}, 3},
            {1, 5, {7, 6, 5, 4, 3}, 2},
        };
        for (const auto& c : cases) {
            const auto list = decodeJson<LocationList>(savedPage("user-a", c.page, c.size).body);
            QVERIFY(list && list->meta);
            QCOMPARE(list->meta->totalItems.value_or(-1), std::int64_t(8));
            QCOMPARE(list->meta->totalPages.value_or(-1), c.totalPages);
            QCOMPARE(list->meta->page.value_or(-1), std::int64_t(c.page));
            QCOMPARE(list->meta->pageSize.value_or(-1), std::int64_t(c.size));
            QCOMPARE(list->locationList->size(), c.expected.size());
            for (std::size_t i = 0; i < c.expected.size(); ++i)
                QCOMPARE(list->locationList->at(i).code.value_or(""),
                         kCodes[static_cast<std::size_t>(c.expected[i])]);
        }
        // With "ASC" the oldest saves come first, so page 1 of size 2 holds kCodes[0] and
        // kCodes[1].
        const auto ascending = decodeJson<LocationList>(savedPage("user-a", 1, 2, "ASC").body);
        QCOMPARE(ascending->locationList->at(0).code.value_or(""), kCodes[0]);
        QCOMPARE(ascending->locationList->at(1).code.value_or(""), kCodes[1]);
    }

    void sameInstantKeepsSaveOrder() {
        // A frozen clock gives every save the same creation time; the later save still lists first.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                post("weather/location", encodeJson(place(kCodes[static_cast<std::size_t>(i)], "P"))).status,
                200);
        const auto list = decodeJson<LocationList>(savedPage("user-a", 1, 8).body);
        QCOMPARE(list->locationList->at(0).code.value_or(""), kCodes[2]);
        QCOMPARE(list->locationList->at(2).code.value_or(""), kCodes[0]);
    }

    // The ninth save is refused with status 200, not an error status. Its body carries "saved":
    // false and "limit": 8 and has no id, so saveAs would return an empty string for it.
    void eightPlaceLimit() {
        std::vector<std::string> ids;
        for (int i = 0; i < 8; ++i)
            ids.push_back(saveAs("user-a", kCodes[static_cast<std::size_t>(i)]));
        const Reply ninth = post("weather/location", encodeJson(place(kCodes[8], "Zurich")));
        QCOMPARE(ninth.status, 200);
        // The refusal body may or may not decode as a place, but in either case it has no id.
        QVERIFY(!decodeJson<Location>(ninth.body) || !decodeJson<Location>(ninth.body)->id);
        const QJsonObject refusal = jsonObject(ninth.body);
        // toBool(true) makes a missing "saved" key fail this check rather than pass it.
        QCOMPARE(refusal.value("saved").toBool(true), false);
        QCOMPARE(refusal.value("limit").toInt(), 8);
        auto list = decodeJson<LocationList>(savedPage("user-a", 1, 20).body);
        QCOMPARE(list->meta->totalItems.value_or(-1), std::int64_t(8));
        for (const auto& l : *list->locationList)
            QVERIFY(l.code != kCodes[8]);

        // Saving a place the user already has is no new entry, even when full.
        const Reply again = post("weather/location", encodeJson(place(kCodes[3], "again")));
        // A repeated code returns the existing entry with the same id as before, and the total
        // stays at 8.
        QCOMPARE(again.status, 200);
        QCOMPARE(decodeJson<Location>(again.body)->id.value_or(""), ids[3]);
        QCOMPARE(decodeJson<LocationList>(savedPage("user-a", 1, 20).body)->meta->totalItems.value_or(-1),
                 std::int64_t(8));

        // Deleting one entry frees a slot, so the ninth code then saves and the total is back at
        // 8.
        QCOMPARE(del("weather/location/" + ids[0]).status, 200);
        QVERIFY(!saveAs("user-a", kCodes[8]).empty());
        QCOMPARE(decodeJson<LocationList>(savedPage("user-a", 1, 20).body)->meta->totalItems.value_or(-1),
                 std::int64_t(8));
    }

    // Saved places are kept per user id. The same code saved by another user becomes a separate
    // entry with its own id.
    void usersAreIsolated() {
        const std::string idA = saveAs("user-a", kCodes[0]);
        QVERIFY(!saveAs("user-b", kCodes[1]).empty());
        QVERIFY(!saveAs("user-b", kCodes[0]).empty()); // the same place for another user is a new entry

        const auto listB = decodeJson<LocationList>(savedPage("user-b", 1, 8).body);
        QCOMPARE(listB->locationList->size(), std::size_t(2));
        for (const auto& l : *listB->locationList)
            QVERIFY(l.id != idA);

        // A delete of another user's entry answers 404, as if the entry did not exist, and user-a
        // still has the entry afterwards.
        QCOMPARE(del("weather/location/" + idA, headers("user-b")).status, 404);
        QCOMPARE(decodeJson<LocationList>(savedPage("user-a", 1, 8).body)->locationList->size(),
                 std::size_t(1));
        QCOMPARE(del("weather/location/" + idA, headers("user-a")).status, 200);
        // Once an entry is gone, deleting it again answers 404, not 200.
        QCOMPARE(del("weather/location/" + idA, headers("user-a")).status, 404);
    }

    // Stopping and starting the same LocalGateway keeps its data. The saved place and the
    // authority file both survive, and the server reference must be taken again after the restart.
    void savedPlacesSurviveARestart() {
        const std::string id = saveAs("user-a", kCodes[0]);
        const std::string ca = readFile(m_server->caFile());
        m_gateway->stop();
        QVERIFY2(m_gateway->start(), m_gateway->error().c_str());
        m_server = &m_gateway->server();
        QCOMPARE(readFile(m_server->caFile()), ca); // the app keeps trusting the same authority
        const auto list = decodeJson<LocationList>(savedPage("user-a", 1, 8).body);
        QCOMPARE(list->locationList->size(), std::size_t(1));
        QCOMPARE(list->locationList->at(0).id.value_or(""), id);
    }

    void hostileTextsAreData() {
        // Quotes and SQL in a user id, a place code or an id are stored and compared as text.
        const std::string user = "x' OR '1'='1";
        // A user id and a code full of quote marks and SQL text save normally.
        QCOMPARE(post("weather/location", encodeJson(place("1'); DROP TABLE saved_place;--", "Evil")),
                      headers(user))
                     .status,
                 200);
        QVERIFY(!saveAs("user-a", kCodes[0]).empty());
        // The delete targets an id that no entry has, so it answers 404. The counts below show
        // that both users still have exactly one entry each.
        QCOMPARE(del("weather/location/x'%20OR%20'1'='1", headers(user)).status, 404);
        QCOMPARE(decodeJson<LocationList>(savedPage(user, 1, 8).body)->locationList->size(), std::size_t(1));
        QCOMPARE(decodeJson<LocationList>(savedPage("user-a", 1, 8).body)->locationList->size(),
                 std::size_t(1));
    }

    // ---- places and weather --------------------------------------------------------------------

    void keywordSearch_data() {
        // Each row names a keyword and the expected first hit's code, country and area.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("firstCode");
        QTest::addColumn<QString>("firstCountry");
        QTest::addColumn<QString>("firstArea");
        // "paris" matches several places, and the most populous one must come first.
        QTest::newRow("prefix, most populous first") << "paris"
                                                     << "2988507"
                                                     << "FR" << QString::fromUtf8("Île-de-France");
        QTest::newRow("upper case") << "LONDON"
                                    << "2643743"
                                    << "GB"
                                    << "England";
        // A keyword typed with an accent and one typed without it must find the same place.
        QTest::newRow("accent typed") << QString::fromUtf8("Zürich") << "2657896"
                                      << "CH"
                                      << "Zurich";
        QTest::newRow("accent left out") << "zurich"
                                         << "2657896"
                                         << "CH"
                                         << "Zurich";
        QTest::newRow("accent only in name") << "krakow"
                                             << "3094802"
                                             << "PL"
                                             << "Lesser Poland";
        QTest::newRow("two words") << "new york"
                                   << "5128581"
                                   << "US"
                                   << "New York";
        // "york" must rank the place whose name starts with it ahead of "New York", where it
        // starts only a later word.
        QTest::newRow("prefix before word") << "york"
                                            << "2633352"
                                            << "GB"
                                            << "England";
    }

    // A search returns at most 20 places. The first hit must carry an icon, its text, a
    // temperature in both units and a local time, since the app shows all of them in its result
    // list.
    void keywordSearch() {
        QFETCH(QString, keyword);
        QFETCH(QString, firstCode);
        QFETCH(QString, firstCountry);
        const Reply r =
            get("weather/location/search", {{"provider", "accuweather"}, {"keyword", keyword.toStdString()}});
        QCOMPARE(r.status, 200);
        const auto list = decodeJson<LocationList>(r.body);
        QVERIFY(list && !list->locationList->empty());
        QVERIFY(list->locationList->size() <= 20);
        const Location& first = list->locationList->at(0);
        QCOMPARE(QString::fromStdString(first.code.value_or("")), firstCode);
        QCOMPARE(QString::fromStdString(first.locationCountry->id.value_or("")), firstCountry);
        // QTEST compares against the row's "firstArea" column directly, so that column needs no
        // QFETCH.
        QTEST(QString::fromStdString(first.administrativeArea.value_or("")), "firstArea");
        QVERIFY(first.weatherIcon && first.weatherIconText && first.temperature && first.localTime);
        QVERIFY(first.temperature->current->metric && first.temperature->current->imperial);
    }

    // Places of one name in one country differ by their area, so a list of them can be told apart.
    void placesOfOneNameCarryTheirArea() {
        // No provider parameter is sent here, and the search still answers.
        const auto found =
            decodeJson<LocationList>(get("weather/location/search", {{"keyword", "springfield"}}).body);
        QVERIFY(found && found->locationList);
        std::set<std::string> areas;
        int springfields = 0;
        for (const Location& place : *found->locationList) {
            if (place.locationName != std::optional<std::string>("Springfield"))
                continue;
            ++springfields;
            QVERIFY(place.administrativeArea);
            areas.insert(*place.administrativeArea);
        }
        // The search must hold exactly eight places named Springfield, each with a distinct area.
        QCOMPARE(springfields, 8);
        QCOMPARE(areas.size(), std::size_t(8));
        QVERIFY(areas.count("Illinois"));
    }

    // A common prefix such as "san" is cut to 20 results. A keyword that matches nothing still
    // answers with an empty list that is present, not missing.
    void searchCapsAndEmpty() {
        const auto many = decodeJson<LocationList>(get("weather/location/search", {{"keyword", "san"}}).body);
        QCOMPARE(many->locationList->size(), std::size_t(20));
        const auto none =
            decodeJson<LocationList>(get("weather/location/search", {{"keyword", "qqqxqqq"}}).body);
        QVERIFY(none && none->locationList && none->locationList->empty());
    }

    // A lower-case country code is accepted and resolves to that country's most populous place.
    void countryCodeUsesMostPopulousPlace() {
        const auto dto = decodeJson<WeatherDataDTO>(
            get("weather/location/info", {{"codeType", "countryCode"}, {"code", "fr"}}).body);
        QCOMPARE(dto->locationName.value_or(""), std::string("Paris"));
    }

    // While the clock stands still, the same request must give byte-equal bodies. After the clock
    // advances by 3600 s, the expiry moves by exactly one hour.
    void frozenClockIsDeterministic() {
        const httplib::Params q{{"codeType", "provider"}, {"code", "1850147"}, {"language", "en"}};
        const Reply a = get("weather/location/info", q);
        const Reply b = get("weather/location/info", q);
        QCOMPARE(a.body, b.body);
        const auto dto = decodeJson<WeatherDataDTO>(a.body);
        QCOMPARE(dto->expires.value_or(""), std::string("2026-06-20T12:10:00.000+0000")); // now + 600 s
        m_server->clock().advance(3600 * 1000);
        const auto later = decodeJson<WeatherDataDTO>(get("weather/location/info", q).body);
        QCOMPARE(later->expires.value_or(""), std::string("2026-06-20T13:10:00.000+0000"));
    }

    // A language the gateway translates changes the icon phrase but not the icon. "fi" gives the
    // same phrase as the default language.
    void languageTranslatesProviderTexts() {
        const httplib::Params q{{"code", "2988507"}, {"days", "2"}};
        // Params is a multimap, so a copy of q gets its own language entry without changing q.
        auto es = q;
        es.emplace("language", "es-419");
        const auto en = decodeJson<DailyItemForecast>(get("weather/forecast/daily", q).body);
        const auto spanish = decodeJson<DailyItemForecast>(get("weather/forecast/daily", es).body);
        QCOMPARE(spanish->forecast.daily[0].day->icon, en->forecast.daily[0].day->icon);
        QVERIFY(spanish->forecast.daily[0].day->iconPhrase != en->forecast.daily[0].day->iconPhrase);
        auto fi = q;
        fi.emplace("language", "fi");
        QCOMPARE(decodeJson<DailyItemForecast>(get("weather/forecast/daily", fi).body)
                     ->forecast.daily[0]
                     .day->iconPhrase,
                 en->forecast.daily[0].day->iconPhrase);
    }

    // ---- faults ----------------------------------------------------------------------------------

    void faultSwitches_data() {
        // Each row sets one switch through the admin port as name=route:argument, then expects the
        // info route to answer with the given status and to decode or not.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("decodes");
        // An error body is a JSON object with only unknown keys, which a lenient record reads as empty.
        QTest::newRow("forced status") << "status"
                                       << "info:503" << 503 << true;
        QTest::newRow("forced for all") << "status"
                                        << "all:404" << 404 << true;
        // fail with 1 makes every request fail with 500, and with 0 none does.
        // badSwitchesAreRefusedWhole shows that 2 is refused.
        QTest::newRow("always fails") << "fail"
                                      << "info:1" << 500 << true;
        QTest::newRow("never fails") << "fail"
                                     << "info:0" << 200 << true;
        QTest::newRow("truncated") << "malform"
                                   << "info:truncated" << 200 << false;
        QTest::newRow("wrong type") << "malform"
                                    << "info:wrongtype" << 200 << false;
        QTest::newRow("html page") << "malform"
                                   << "info:html" << 500 << false;
        // A switch set on the daily route leaves info untouched.
        QTest::newRow("other route only") << "status"
                                          << "daily:500" << 200 << true;
        QTest::newRow("slow drip") << "drip"
                                   << "info:1" << 200 << true;
        // A connection dropped mid-body yields no answer, so the status is -1 over either
        // protocol.
        QTest::newRow("dropped mid-body") << "drop"
                                          << "info" << -1 << false;
        // The body is padded to exactly 300000 bytes and still decodes.
        QTest::newRow("padded to a size") << "bulk"
                                          << "info:300000" << 200 << true;
    }

    // After each row the switches are reset, and info must decode again, which checks the reset
    // route itself.
    void faultSwitches() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(bool, decodes);
        const Reply set = admin("POST", "/faults?" + name.toStdString() + "=" + value.toStdString());
        QCOMPARE(set.status, 200);
        const Reply r = get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}});
        QCOMPARE(r.status, status);
        const auto dto = decodeJson<WeatherDataDTO>(r.body);
        QCOMPARE(bool(dto), decodes);
        // Only a 200 that decodes carries current conditions. Error bodies decode as an empty
        // record, as the data's comment says.
        QCOMPARE(dto && dto->current.has_value(), status == 200 && decodes);
        if (value.endsWith("html"))
            QVERIFY(r.contentType.find("text/html") == 0);
        if (name == "bulk")
            QCOMPARE(r.body.size(), std::size_t(300000));
        QCOMPARE(admin("POST", "/faults/reset").status, 200);
        QVERIFY(decodeJson<WeatherDataDTO>(
            get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}}).body));
    }

    // Repeated malform keys in one query set a switch on several routes at once. Each list-based
    // answer must then fail its decoder.
    void malformedListsFailTheirDecoders() {
        QVERIFY(!saveAs("user-a", kCodes[0]).empty());
        QCOMPARE(
            admin("POST", "/faults?malform=list:wrongtype&malform=search:wrongtype&malform=hourly:wrongtype")
                .status,
            200);
        QVERIFY(!decodeJson<LocationList>(savedPage("user-a", 1, 8).body));
        QVERIFY(!decodeJson<LocationList>(get("weather/location/search", {{"keyword", "par"}}).body));
        QVERIFY(!decodeJson<HourlyItemForecast>(
            get("weather/forecast/hourly", {{"code", "2988507"}, {"hours", "3"}}).body));
    }

    // One bad entry refuses the whole request. In the first call, info:500 sits beside an unknown
    // route, and info still answers 200 at the end, so the valid half was not applied either.
    void badSwitchesAreRefusedWhole() {
        QCOMPARE(admin("POST", "/faults?status=info:500&status=radar:500").status, 400);
        QCOMPARE(admin("POST", "/faults?fail=info:2").status, 400);
        QCOMPARE(admin("POST", "/faults?bulk=info:-1").status, 400);
        QCOMPARE(admin("POST", "/faults?latency=fast").status, 400);
        const Reply unknown = admin("POST", "/faults?speed=info:1");
        QCOMPARE(unknown.status, 400);
        // The refusal message names the unknown switch, so a mistyped switch can be found from its
        // error.
        QVERIFY(jsonObject(unknown.body).value("message").toString().contains("speed"));
        QCOMPARE(get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}}).status, 200);
    }

    // Switches given in the options are active from the first request. The admin view reports them
    // back, with latency as latencyMs.
    void startupFaultsAndLatency() {
        GatewayOptions options;
        QVERIFY(options.faults.apply("status", "search:500", nullptr));
        QVERIFY(options.faults.apply("latency", "1:1", nullptr));
        startServer(options);
        QCOMPARE(get("weather/location/search", {{"keyword", "par"}}).status, 500);
        QCOMPARE(get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}}).status, 200);
        const QJsonObject f = jsonObject(admin("GET", "/faults").body);
        QCOMPARE(f.value("latencyMs").toInt(), 1);
        QCOMPARE(f.value("routes").toObject().value("search").toObject().value("status").toInt(), 500);
    }

    // info is counted twice, including the request refused for its missing code, so counters count
    // requests per route whatever their outcome. The unknown route counts under "unknown", and
    // "total" covers all five requests.
    void countersPerRoute() {
        get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}});
        get("weather/location/info", {{"codeType", "provider"}});
        get("weather/forecast/daily", {{"code", "2988507"}, {"days", "1"}});
        savedPage("user-a", 1, 8);
        get("weather/nothing", {});
        QJsonObject c = jsonObject(admin("GET", "/counters").body);
        QCOMPARE(c.value("info").toInt(), 2);
        QCOMPARE(c.value("daily").toInt(), 1);
        QCOMPARE(c.value("list").toInt(), 1);
        QCOMPARE(c.value("hourly").toInt(), 0);
        QCOMPARE(c.value("save").toInt(), 0);
        QCOMPARE(c.value("unknown").toInt(), 1);
        QCOMPARE(c.value("total").toInt(), 5);
        // The same counts can be read in-process from counters(), not only through the admin port.
        QCOMPARE(m_server->counters()["info"], std::int64_t(2));
        // After a reset, the total must be back to 0.
        admin("POST", "/counters/reset");
        c = jsonObject(admin("GET", "/counters").body);
        QCOMPARE(c.value("total").toInt(), 0);
    }

    // at= sets the clock to an absolute instant, which nowMs gives in milliseconds. advance=60
    // adds 60 s, so 1800001800000 becomes 1800001860000. Text that is not a time is refused with
    // 400.
    void adminMovesTheClock() {
        const Reply set = admin("POST", "/clock?at=2027-01-15T08:30:00Z");
        QCOMPARE(set.status, 200);
        QCOMPARE(m_server->clock().nowMs(), std::int64_t(1800001800000));
        const auto dto = decodeJson<WeatherDataDTO>(
            get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}}).body);
        // The expiry follows the clock that was set, ten minutes after it.
        QCOMPARE(dto->expires.value_or(""), std::string("2027-01-15T08:40:00.000+0000"));
        QCOMPARE(admin("POST", "/clock?advance=60").status, 200);
        QCOMPARE(m_server->clock().nowMs(), std::int64_t(1800001860000));
        QCOMPARE(admin("POST", "/clock?at=yesterday").status, 400);
    }

    // ---- transport and logging -----------------------------------------------------------------

    void untrustedClientsFailVerification() {
        // Over HTTP/2, a missing authority file leaves nothing to trust, so the answer is -1. By
        // name, localhost must still succeed and use h2. The slot returns early because the checks
        // below use the HTTP/1.1 client only.
        if (m_protocol == kivo::test::GatewayProtocol::http2) {
            const std::string path = kPrefix + "weather/location";
            const std::string port = std::to_string(m_server->port());
            QCOMPARE(http2Request("https://127.0.0.1:" + port + path, "/nonexistent/ca.pem", "GET", headers())
                         .status,
                     -1);
            const Reply r =
                http2Request("https://localhost:" + port + path, m_server->caFile().string(), "GET", headers());
            QCOMPARE(r.status, 200);
            QVERIFY(r.http2);
            return;
        }
        httplib::SSLClient c("127.0.0.1", m_server->port());
        c.set_ca_cert_path("/nonexistent/ca.pem");
        c.enable_server_certificate_verification(true);
        // A failed verification yields an empty result, so the request must not succeed.
        QVERIFY(!c.Get((kPrefix + "weather/location").c_str(), headers()));

        // The certificate names localhost as well as 127.0.0.1.
        httplib::SSLClient byName("localhost", m_server->port());
        byName.set_ca_cert_path(m_server->caFile().string().c_str());
        byName.enable_server_certificate_verification(true);
        const auto r = byName.Get((kPrefix + "weather/location").c_str(), headers());
        QVERIFY(r);
        QCOMPARE(r->status, 200);
    }

    // A gateway listening on another address than 127.0.0.1 (a network namespace's own, say) names that
    // address in its certificate, so clients that verify it can reach it there; moved to another
    // address, it gets a new server certificate from the same authority.
    void certificateNamesTheListeningAddress() {
        // The certificates are made in an empty temporary directory so the host variants do not
        // touch the running gateway's files.
        QTemporaryDir dir;
        const std::filesystem::path data = dir.path().toStdString();
        std::string why;
        QVERIFY2(ensureCertificates(data, &why), why.c_str());
        const std::string ca = readFile(certificatePaths(data).caCertificate);
        // The server certificate is read from disk on every call, so each check sees the latest
        // file written by ensureCertificates. A literal address is matched as an IP and anything
        // else as a DNS name; either returns 1 on a match.
        const auto serverNames = [&](const std::string& host) {
            std::unique_ptr<BIO, decltype(&BIO_free)> bio(
                BIO_new_file(certificatePaths(data).serverCertificate.c_str(), "r"), &BIO_free);
            std::unique_ptr<X509, decltype(&X509_free)> cert(
                bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
            return cert && (X509_check_ip_asc(cert.get(), host.c_str(), 0) == 1 ||
                            X509_check_host(cert.get(), host.c_str(), host.size(), 0, nullptr) == 1);
        };
        // Without a host argument, the certificate does not name the other address.
        QVERIFY(!serverNames("10.203.0.1"));
        for (const std::string host : {"10.203.0.1", "127.0.0.2", "fd00::1", "gateway.test"}) {
            // Each call with a host reissues the server certificate for that host. The checks
            // below show it still names the loopback names and that the authority file stays
            // byte-identical.
            QVERIFY2(ensureCertificates(data, &why, host), why.c_str());
            QVERIFY2(serverNames(host), host.c_str());
            for (const std::string loopback : {"localhost", "127.0.0.1", "::1"})
                QVERIFY2(serverNames(loopback), loopback.c_str());
            QCOMPARE(readFile(certificatePaths(data).caCertificate), ca);
        }
    }

    // Both private keys and their directory must grant nothing to group or others.
    void keysAreGeneratedOwnerOnly() {
        // The data directory is the authority file's parent, and the key paths are derived from
        // it.
        const auto dataDir = m_server->caFile().parent_path();
        const auto paths = certificatePaths(dataDir);
        using std::filesystem::perms;
        for (const auto& key : {paths.caKey, paths.serverKey})
            QVERIFY((std::filesystem::status(key).permissions() & (perms::group_all | perms::others_all)) ==
                    perms::none);
        QVERIFY((std::filesystem::status(dataDir).permissions() & (perms::group_all | perms::others_all)) ==
                perms::none);
    }

    void oneLogLineWithoutSecrets() {
        {
            // The gateway is already running here, so the log is cleared under the lock.
            std::lock_guard lock(m_logMutex);
            m_log.clear();
        }
        const std::string user = "secret-user-42";
        get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}}, headers(user));
        // The wrong key must produce a 401 log line that leaves the key text out.
        fetch("GET", "/aa_service=server7/aa_apikey=WRONGKEY123/v1/weather/location", headers(user));
        std::lock_guard lock(m_logMutex);
        // Each request writes exactly one line with its method, path, status and time in ms. No
        // line may hold either key or the user id.
        QCOMPARE(m_log.size(), std::size_t(2));
        QVERIFY(m_log[0].find("GET ") != std::string::npos);
        QVERIFY(m_log[0].find("/v1/weather/location/info 200 ") != std::string::npos);
        QVERIFY(m_log[0].find("ms") != std::string::npos);
        QVERIFY(m_log[1].find(" 401 ") != std::string::npos);
        for (const auto& line : m_log) {
            QVERIFY(line.find(kKey) == std::string::npos);
            QVERIFY(line.find("WRONGKEY123") == std::string::npos);
            QVERIFY(line.find(user) == std::string::npos);
        }
    }

    // A 60 s delay is set on every route. stop must end the delay that is in progress, so the
    // worker's request returns well inside 30 s.
    void stopEndsPendingDelays() {
        QCOMPARE(admin("POST", "/faults?latency=60000").status, 200);
        // Under HTTP/2 the worker uses http2Request, which runs its own event loop on this thread.
        std::thread slow([this] {
            get("weather/location/info", {{"codeType", "provider"}, {"code", "2988507"}});
        });
        // The counter rises when the request arrives, before the delay. Polling it shows the
        // request is already waiting when stop is called.
        QTRY_COMPARE(m_server->counters()["info"], std::int64_t(1));
        const auto started = std::chrono::steady_clock::now();
        m_server->stop();
        slow.join();
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(30));
    }
};

// A core application without GUI is all that QNetworkAccessManager needs.
QTEST_GUILESS_MAIN(GatewayProtocolTest)
#include "gateway_protocol_test.moc"
