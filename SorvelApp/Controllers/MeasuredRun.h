// What the leftovers and the Mac-wide junk share: a run that finds items, then measures them one at a time. Each
// run carries a generation, so that a step of a superseded or stopped run changes nothing.
#pragma once

#include "platform/Published.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace sorvel {

struct MeasuredRun {
    Uuid generation;
    std::stop_source stop;
    bool failed = false;

    // Whether the run is the owner's latest, `generation`, and was not stopped.
    bool current(const Uuid& latest) const { return generation == latest && !stop.stop_requested(); }
};

// Publishes an item's measured size. An item not measured, or measured only in part, is partial and leaves the
// selection: what is shown as selectable is exactly what a cleanup would remove.
template <typename Measurement>
void publishMeasurement(const std::string& path, const std::optional<Measurement>& result,
                        Published<std::map<std::string, std::int64_t>>& sizes,
                        Published<std::set<std::string>>& partial, Published<std::set<std::string>>& selected) {
    if (result) {
        auto measuredSizes = sizes.get();
        measuredSizes[path] = result->bytes;
        sizes.set(std::move(measuredSizes));
    }
    if (result && !result->partial) return;
    auto incomplete = partial.get();
    incomplete.insert(path);
    partial.set(std::move(incomplete));
    if (selected.get().count(path) != 0) {
        auto kept = selected.get();
        kept.erase(path);
        selected.set(std::move(kept));
    }
}

}  // namespace sorvel
