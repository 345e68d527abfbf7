// The folder walks of the locations a measuring run will reach next, run ahead on the shared worker pool.
#pragma once

#include "JunkScanContext.h"
#include "SorvelScanner/Scanning/ScanProgress.h"
#include "model/FileIdentity.h"
#include "model/NodeStore.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::JunkMeasuring {

// The measuring itself stays one location after another; only the identities and the walks, which read the disk and
// nothing of the run, go ahead of it, so that many small locations keep every processor busy. `inFlight` walks always go ahead;
// up to `farAhead` times as many while the finished trees waiting to be taken hold fewer than heldNodesLimit
// nodes, so that a run of large locations does not keep many large trees at once. A walk taken before a worker
// started it runs on the taker's thread. A location's identity is read once, as its walk is queued (or handed in before); only folders are
// walked. Whatever a walk reports or throws reaches the taker when it takes it, on
// its own thread: the progress reports of a walk run ahead are replayed then.
class WalksAhead {
public:
    static constexpr std::int64_t farAhead = 4;
    static constexpr std::int64_t heldNodesLimit = 262144;

    // A walk for each of `roots` (in the order they will be taken), at most `inFlight` × farAhead ahead of the last
    // taken. The roots are borrowed: they outlive the walks.
    WalksAhead(std::vector<const FileURL*> roots, std::vector<std::string> exclusions, const JunkScanContext& context,
               std::int64_t inFlight);
    // Stops the walks still running and waits for them; walks not started never start.
    ~WalksAhead();
    WalksAhead(const WalksAhead&) = delete;
    WalksAhead& operator=(const WalksAhead&) = delete;

    // A location's identity as read when it was reached (or handed in before).
    struct Identity {
        FileIdentity value;
        std::optional<StatxRecord> status;
        std::exception_ptr error;
        bool read = false;
    };

    struct Walk {
        std::shared_ptr<NodeStore> tree;
        double seconds = 0;  // the walk's own duration
        double waitedSeconds = 0;  // of which the taker waited for (or ran itself)
    };

    // The run has reached roots[index]: the identities and walks up to `inFlight` past it are read and queued
    // (further ones while few nodes wait), and the trees of earlier roots that were not taken are let go.
    void reach(std::size_t index);
    // The identity of roots[index] read when it was reached, without following links; throws what the read threw.
    FileIdentity identity(std::size_t index);
    // The status that identity was made from, when the read gave one (see JunkScanContext::status).
    const std::optional<StatxRecord>& status(std::size_t index) const { return identities_[index].status; }
    // Identities are read (and walks queued) for roots before `end` only: the others are being read elsewhere.
    void readOnlyBefore(std::size_t end) { readLimit_ = end; }
    // Hands in the identity of roots[index], read elsewhere before it was reached; it is not read again. False when
    // it had been read here already, which stands.
    bool supply(std::size_t index, Identity read) {
        if (index < submitted_) return false;
        identities_[index] = std::move(read);
        return true;
    }
    // The walk of roots[index] (taken once, in increasing order); its progress reports go to `progress` first.
    // Throws what the walk threw.
    Walk take(std::size_t index, const ScanProgressFunction& progress);

private:
    struct State;

    std::shared_ptr<State> state_;
    std::vector<Identity> identities_;  // the taker's alone
    std::size_t submitted_ = 0;
    std::size_t released_ = 0;
    std::size_t readLimit_;
    std::int64_t inFlight_;
};

}  // namespace sorvel::JunkMeasuring
