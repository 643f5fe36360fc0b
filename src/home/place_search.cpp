/*
 * Debounces typed keywords through the scheduler and keeps one cancellable place lookup at a time.
 * It publishes the keyword, the results and the no-results flag, each with its own change signal.
 * A generation counter drops debounce callbacks overtaken by later typing, and m_latestKeyword
 * drops answers for older keywords. The handle in m_request cancels the lookup in flight when a
 * new one starts, when the keyword is emptied, or when the object is destroyed.
 */
#include "place_search.h"

#include "home/search_result_label.h"
#include "platform/scheduler.h"

#include <QPointer>

namespace kivo::home {

PlaceSearch::PlaceSearch(std::shared_ptr<LocationDataSourcable> source, platform::Scheduler* scheduler,
                         OperationCounter operations, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_scheduler(scheduler)
    , m_operations(std::move(operations)) {}

PlaceSearch::~PlaceSearch() {
    // The coroutine also holds a QPointer to this, which turns null once the object is gone, so a
    // late answer cannot touch it.
    cancel();
}

void PlaceSearch::keywordTyped(const QString& keyword) {
    m_latestKeyword = keyword;
    if (!keyword.isEmpty()) {
        // Only the flag goes down here; the old keyword and results stay until a new answer
        // arrives.
        if (m_shouldShowNoResults) {
            m_shouldShowNoResults = false;
            emit shouldShowNoResultsChanged();
        }
    } else {
        // An empty keyword clears the state and cancels at once, yet still bumps the generation
        // below, so any pending debounce is dropped.
        clear();
        cancel();
    }
    // Typing "Be" then "Ber" within kDebounce yields generations 1 and 2; when the first callback
    // fires, m_generation is 2, so only the second can run a lookup.
    const std::uint64_t generation = ++m_generation;
    m_scheduler->schedule(kDebounce, this, [this, generation, keyword] {
        if (generation != m_generation || !isSearchableKeyword(keyword))
            return;
        if (keyword == m_latestKeyword)
            run(keyword);
    });
}

void PlaceSearch::clear() {
    setState(std::nullopt, std::nullopt, false);
}

void PlaceSearch::cancel() {
    if (m_request) {
        m_request->cancel();
        m_request.reset();
    }
}

void PlaceSearch::setState(std::optional<QString> keyword, std::optional<std::vector<Location>> results,
                           bool noResults) {
    // Each field signals only when it changes, so setting the same state twice emits nothing.
    if (m_keyword != keyword) {
        m_keyword = std::move(keyword);
        emit keywordChanged();
    }
    if (m_results != results) {
        m_results = std::move(results);
        emit resultsChanged();
    }
    if (m_shouldShowNoResults != noResults) {
        m_shouldShowNoResults = noResults;
        emit shouldShowNoResultsChanged();
    }
}

void PlaceSearch::run(const QString& keyword) {
    cancel();
    const CancellationSource cancellation;
    m_request = cancellation;
    // The coroutine takes everything by value, including a QPointer instead of this, and the Token
    // keeps the operation counted until the coroutine frame ends.
    [](QPointer<PlaceSearch> self, QString keyword, CancellationSource cancellation,
       std::shared_ptr<LocationDataSourcable> source, OperationCounter::Token) -> QCoro::Task<void> {
        DocumentResult<LocationList> result = co_await source->searchLocations(keyword, cancellation.token());
        // A cancelled search was replaced or cleared: it says nothing, not even "no results".
        if (!self || cancellation.isCancelled() || (!result && isCancelled(result.error())))
            co_return;
        // An answer for any keyword other than the last one typed is stale and leaves the state
        // alone.
        if (keyword != self->m_latestKeyword)
            co_return;
        std::vector<Location> found;
        // A failed lookup that was not cancelled and an empty list both end with no results and
        // the "no results" flag set.
        if (result)
            found = result.value().locationList.value_or(std::vector<Location>{});
        if (!found.empty())
            self->setState(keyword, std::move(found), false);
        else
            self->setState(keyword, std::nullopt, true);
    }(this, keyword, cancellation, m_source, m_operations.begin());
}

} // namespace kivo::home
