#pragma once
// Which pages the three background players show. The window follows the pager so that the visible page
// and its two neighbours have a clip loaded, and a swipe to a neighbour only changes which slot is
// visible: only the slot that fell out of the neighbourhood is given a new page.

#include <array>
#include <optional>

namespace kivo::background {

struct BackgroundPlaybackWindow {
    static constexpr int slotCount = 3;

    // Per slot, the index of the page whose background it shows, or none.
    std::array<std::optional<int>, slotCount> locationIndices{};
    int visibleSlotIndex = 0;

    // Moves the window to show page `visiblePage` of `pageCount`; out of range empties it.
    void update(int visiblePage, int pageCount);
    // Three empty slots, the first one visible.
    void reset() { *this = {}; }

    bool operator==(const BackgroundPlaybackWindow&) const = default;
};

} // namespace kivo::background
