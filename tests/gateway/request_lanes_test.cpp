// The client's request lanes on their own: who goes at once, who is held and in which order held
// requests go, over a serial (HTTP/1.1) host and a multiplexed (HTTP/2) one.

#include "gateway/request_lanes.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace kivo;

namespace {

const QString kHost = QStringLiteral("https://127.0.0.1:443");
const QString kOther = QStringLiteral("https://127.0.0.2:443");

// Requests entered into the lanes, each with how it was woken (if it was).
struct Requests {
    RequestLanes lanes;
    std::vector<std::shared_ptr<std::optional<Admission>>> woken;
    std::vector<std::uint64_t> tickets;

    int enter(const QString& origin, RequestPriority priority = RequestPriority::normal) {
        auto slot = std::make_shared<std::optional<Admission>>();
        tickets.push_back(lanes.enter(origin, priority, [slot](Admission a) {
            QVERIFY(!slot->has_value()); // woken exactly once
            *slot = a;
        }));
        woken.push_back(slot);
        return int(woken.size()) - 1;
    }
    std::optional<Admission> state(int i) const { return *woken[std::size_t(i)]; }
    int admitted() const {
        return int(std::count_if(woken.begin(), woken.end(),
                                 [](const auto& w) { return *w == std::optional(Admission::admitted); }));
    }
};

constexpr int kSix = RequestLanes::kConnectionsPerHost;

} // namespace

class RequestLanesTest : public QObject {
    Q_OBJECT

private slots:
    // How many of twelve normal requests go at once, and how many wait, by what the host speaks.
    void normalRequestsAtOnce_data() {
        QTest::addColumn<bool>("multiplexed");
        QTest::addColumn<int>("atOnce");
        QTest::newRow("HTTP/1.1: six, the others held") << false << kSix;
        QTest::newRow("HTTP/2: all of them") << true << 12;
    }
    void normalRequestsAtOnce() {
        QFETCH(bool, multiplexed);
        QFETCH(int, atOnce);
        Requests r;
        r.lanes.setMultiplexed(kHost, multiplexed);
        for (int i = 0; i < 12; ++i)
            r.enter(kHost);
        QCOMPARE(r.admitted(), atOnce);
        QCOMPARE(r.lanes.underWay(kHost), atOnce);
        QCOMPARE(r.lanes.held(kHost), 12 - atOnce);
        QCOMPARE(r.lanes.isMultiplexed(kHost), multiplexed);
    }

    void heldRequestsGoOldestFirstAsPlacesFree() {
        Requests r;
        for (int i = 0; i < kSix + 3; ++i)
            r.enter(kHost);
        for (int i = kSix; i < kSix + 3; ++i)
            QCOMPARE(r.state(i), std::nullopt);
        r.lanes.leave(kHost);
        QCOMPARE(r.state(kSix), std::optional(Admission::admitted));
        QCOMPARE(r.state(kSix + 1), std::nullopt);
        r.lanes.leave(kHost);
        r.lanes.leave(kHost);
        QCOMPARE(r.state(kSix + 2), std::optional(Admission::admitted));
        QCOMPARE(r.lanes.underWay(kHost), kSix);
        QCOMPARE(r.lanes.held(kHost), 0);
    }

    // The visible page's requests are never held, even when every place is taken, and take a place
    // of their own.
    void highPriorityIsNeverHeld() {
        Requests r;
        for (int i = 0; i < kSix; ++i)
            r.enter(kHost);
        const int normal = r.enter(kHost);
        const int urgent = r.enter(kHost, RequestPriority::high);
        QCOMPARE(r.state(urgent), std::optional(Admission::admitted));
        QCOMPARE(r.state(normal), std::nullopt);
        QCOMPARE(r.lanes.underWay(kHost), kSix + 1);
        // Both the urgent one and another must finish before the held one goes.
        r.lanes.leave(kHost);
        QCOMPARE(r.state(normal), std::nullopt);
        r.lanes.leave(kHost);
        QCOMPARE(r.state(normal), std::optional(Admission::admitted));
    }

    // Learning that the host speaks HTTP/2 lets every held request go at once, in order; learning that
    // it speaks HTTP/1.1 again brings the holding back for new requests.
    void protocolChangesAdmission() {
        Requests r;
        for (int i = 0; i < kSix + 4; ++i)
            r.enter(kHost);
        for (int i = kSix; i < kSix + 4; ++i)
            QCOMPARE(r.state(i), std::nullopt);
        r.lanes.setMultiplexed(kHost, true);
        QCOMPARE(r.admitted(), kSix + 4);
        QCOMPARE(r.lanes.held(kHost), 0);

        r.lanes.setMultiplexed(kHost, false);
        const int held = r.enter(kHost);
        QCOMPARE(r.state(held), std::nullopt);
        for (int i = 0; i < 4; ++i)
            r.lanes.leave(kHost);
        QCOMPARE(r.state(held), std::nullopt); // still six under way
        r.lanes.leave(kHost);
        QCOMPARE(r.state(held), std::optional(Admission::admitted));
    }

    void hostsHaveTheirOwnLanes() {
        Requests r;
        r.lanes.setMultiplexed(kOther, true);
        for (int i = 0; i < kSix; ++i)
            r.enter(kHost);
        const int held = r.enter(kHost);
        const int other = r.enter(kOther);
        QCOMPARE(r.state(held), std::nullopt);
        QCOMPARE(r.state(other), std::optional(Admission::admitted));
        QVERIFY(!r.lanes.isMultiplexed(kHost));
    }

    void withdrawingWakesOnlyAHeldRequest() {
        Requests r;
        for (int i = 0; i < kSix + 2; ++i)
            r.enter(kHost);
        r.lanes.withdraw(kHost, r.tickets[0]); // admitted already: nothing happens
        QCOMPARE(r.state(0), std::optional(Admission::admitted));
        r.lanes.withdraw(kHost, r.tickets[kSix]);
        QCOMPARE(r.state(kSix), std::optional(Admission::withdrawn));
        r.lanes.leave(kHost);
        QCOMPARE(r.state(kSix + 1), std::optional(Admission::admitted));
        r.lanes.withdraw(kOther, 12345); // an unknown host or ticket is ignored
    }

    void closingWakesHeldRequestsAndRefusesNewOnes() {
        Requests r;
        for (int i = 0; i < kSix + 2; ++i)
            r.enter(kHost);
        r.lanes.close();
        QCOMPARE(r.state(kSix), std::optional(Admission::closed));
        QCOMPARE(r.state(kSix + 1), std::optional(Admission::closed));
        QCOMPARE(r.state(r.enter(kHost, RequestPriority::high)), std::optional(Admission::closed));
        r.lanes.leave(kHost); // a request under way still finishing admits nothing
        QCOMPARE(r.lanes.held(kHost), 0);
    }

    // A woken request's caller may start another at once, from inside the wake.
    void aWokenRequestMayEnterAnother() {
        RequestLanes lanes;
        int admittedInside = 0;
        for (int i = 0; i < kSix; ++i)
            lanes.enter(kHost, RequestPriority::normal, [](Admission) {});
        lanes.enter(kHost, RequestPriority::normal, [&](Admission a) {
            QCOMPARE(a, Admission::admitted);
            lanes.enter(kHost, RequestPriority::normal, [&](Admission) { ++admittedInside; });
        });
        lanes.setMultiplexed(kHost, true);
        QCOMPARE(admittedInside, 1);
        QCOMPARE(lanes.underWay(kHost), kSix + 2);
    }
};

QTEST_GUILESS_MAIN(RequestLanesTest)
#include "request_lanes_test.moc"
