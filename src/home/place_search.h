#pragma once
// The place search of the locations screen: typed keywords are debounced, keywords too short to look up
// are dropped, and a newer keyword cancels the request of the one before it. Holds the search state the
// screen shows (the keyword the results belong to, the results, "no results").

#include "gateway/cancellation.h"
#include "gateway/weather_data_sources.h"
#include "home/operation_counter.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kivo::platform {
class Scheduler;
}

namespace kivo::home {

class PlaceSearch : public QObject {
    Q_OBJECT

public:
    // How long typing must pause before the last keyword is looked up.
    static constexpr std::chrono::milliseconds kDebounce{300};

    // `scheduler` runs the debounce; it must be given before the first keyword is typed.
    PlaceSearch(std::shared_ptr<LocationDataSourcable> source, platform::Scheduler* scheduler,
                OperationCounter operations, QObject* parent = nullptr);
    // A request still under way is cancelled.
    ~PlaceSearch() override;

    const std::optional<QString>& keyword() const { return m_keyword; }
    const std::optional<std::vector<Location>>& results() const { return m_results; }
    bool shouldShowNoResults() const { return m_shouldShowNoResults; }

    // A keyword was typed. A non-empty one takes down "no results" at once; an empty one clears the
    // results and cancels the request under way. Only the last keyword of a burst is looked up, once
    // typing has paused for kDebounce, and only when it is long enough (isSearchableKeyword).
    void keywordTyped(const QString& keyword);
    // No keyword, no results, no "no results".
    void clear();

signals:
    void keywordChanged();
    void resultsChanged();
    void shouldShowNoResultsChanged();

private:
    void run(const QString& keyword);
    void cancel();
    void setState(std::optional<QString> keyword, std::optional<std::vector<Location>> results,
                  bool noResults);

    std::shared_ptr<LocationDataSourcable> m_source;
    platform::Scheduler* m_scheduler;
    OperationCounter m_operations;

    std::optional<QString> m_keyword;
    std::optional<std::vector<Location>> m_results;
    bool m_shouldShowNoResults = false;
    // The keyword most recently typed: an answer for any other is stale.
    QString m_latestKeyword;
    std::uint64_t m_generation = 0;
    std::optional<CancellationSource> m_request;
};

} // namespace kivo::home
