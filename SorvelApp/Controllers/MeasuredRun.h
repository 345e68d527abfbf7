// What the leftovers and the Mac-wide junk share: a run that finds items, then measures them one at a time. Each
// run carries a generation, so that a step of a superseded or stopped run changes nothing.
#pragma once

#include "platform/Published.h"
#include "platform/Uuid.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

struct MeasuredRun {
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds publishInterval{250};

    // A measured item's size, kept until the run publishes it.
    struct Size {
        std::string path;
        std::optional<std::int64_t> bytes;  // nothing: not measured
        bool partial = false;
    };

    explicit MeasuredRun(Uuid generation) : generation(std::move(generation)) {}

    Uuid generation;
    std::stop_source stop;
    bool failed = false;
    // Every publication redraws the screens that follow the run: sizes are kept here and go out together, so a run
    // over thousands of small folders redraws a few dozen times, not once per folder.
    std::vector<Size> unpublished;
    std::size_t publishedCount = 0;
    Clock::time_point publishedAt = Clock::now();

    // Whether the run is the owner's latest, `generation`, and was not stopped.
    bool current(const Uuid& latest) const { return generation == latest && !stop.stop_requested(); }

    template <typename Measurement>
    void keep(const std::string& path, const std::optional<Measurement>& result) {
        unpublished.push_back({path, result ? std::optional(result->bytes) : std::nullopt, !result || result->partial});
    }
    // Whether what is kept should be published now: at the run's last item, at a power of two of items measured,
    // or once `publishInterval` has passed since the last publication.
    bool due(bool last, Clock::time_point now = Clock::now()) const {
        const std::size_t count = publishedCount + unpublished.size();
        return last || (count & (count - 1)) == 0 || now - publishedAt >= publishInterval;
    }
};

// Publishes the run's kept sizes in one change of each member. An item not measured, or measured only in part, is
// partial and leaves the selection: what is shown as selectable is exactly what a cleanup would remove.
inline void publishMeasurements(MeasuredRun& run, Published<std::map<std::string, std::int64_t>>& sizes,
                                Published<std::set<std::string>>& partial, Published<std::set<std::string>>& selected) {
    if (run.unpublished.empty()) return;
    auto measuredSizes = sizes.get();
    auto incomplete = partial.get();
    auto kept = selected.get();
    bool sized = false;
    bool incompleteAdded = false;
    for (const auto& size : run.unpublished) {
        if (size.bytes) {
            measuredSizes[size.path] = *size.bytes;
            sized = true;
        }
        if (!size.partial) continue;
        incompleteAdded = incomplete.insert(size.path).second || incompleteAdded;
        kept.erase(size.path);
    }
    run.publishedCount += run.unpublished.size();
    run.unpublished.clear();
    run.publishedAt = MeasuredRun::Clock::now();
    if (sized) sizes.set(std::move(measuredSizes));
    if (incompleteAdded) partial.set(std::move(incomplete));
    if (kept.size() != selected.get().size()) selected.set(std::move(kept));
}

}  // namespace sorvel
