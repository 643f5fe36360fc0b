#include "background_playback_window.h"

#include <algorithm>
#include <vector>

namespace kivo::background {

void BackgroundPlaybackWindow::update(int visiblePage, int pageCount) {
    if (pageCount <= 0 || visiblePage < 0 || visiblePage >= pageCount) {
        reset();
        return;
    }

    // The visible page and its neighbours, left to right.
    std::vector<int> wanted;
    if (visiblePage - 1 >= 0)
        wanted.push_back(visiblePage - 1);
    wanted.push_back(visiblePage);
    if (visiblePage + 1 < pageCount)
        wanted.push_back(visiblePage + 1);
    const auto isWanted = [&](const std::optional<int>& page) {
        return page && std::find(wanted.begin(), wanted.end(), *page) != wanted.end();
    };
    // A slot that may be given another page without unloading a clip the window still needs.
    const auto isFree = [&](int slot) { return !isWanted(locationIndices[std::size_t(slot)]); };

    const auto holding = std::find(locationIndices.begin(), locationIndices.end(), visiblePage);
    if (holding != locationIndices.end()) {
        visibleSlotIndex = int(holding - locationIndices.begin());
    } else {
        // The slot on screen is reused when its page is no longer wanted (it would be reloaded anyway);
        // the other slots may still hold neighbours of the new page.
        int chosen = visibleSlotIndex;
        if (!isFree(visibleSlotIndex)) {
            for (int slot = 0; slot < slotCount; ++slot) {
                if (slot != visibleSlotIndex && isFree(slot)) {
                    chosen = slot;
                    break;
                }
            }
        }
        locationIndices[std::size_t(chosen)] = visiblePage;
        visibleSlotIndex = chosen;
    }

    std::vector<int> missing;
    for (int page : wanted)
        if (std::find(locationIndices.begin(), locationIndices.end(), page) == locationIndices.end())
            missing.push_back(page);

    auto next = missing.begin();
    for (int slot = 0; slot < slotCount; ++slot) {
        if (slot == visibleSlotIndex || isWanted(locationIndices[std::size_t(slot)]))
            continue;
        locationIndices[std::size_t(slot)] =
            next != missing.end() ? std::optional<int>(*next++) : std::nullopt;
    }
}

} // namespace kivo::background
