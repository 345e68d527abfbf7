// Single-file locations read and checked ahead of the measuring run, a batch at a time, on the run's thread and the
// shared worker pool; the run then merges each into its own state in location order.
#pragma once

#include "FolderCandidates.h"
#include "JunkMeasuring.h"
#include "JunkProcessRequirements.h"
#include "WalksAhead.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/SiblingPlaces.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "model/FileIdentity.h"
#include "model/ParentFolderCache.h"
#include "platform/Statx.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::JunkMeasuring {

// What every location's reading takes from the run; none of it changes while the run lasts.
struct RunInputs {
    const JunkMeasuringRequest& request;
    const JunkRules::ProcessRequirements& requirements;
    const NormalizedPath& uvCache;  // the one cache whose hard-linked files stay blocked
};

// The location's running owners, running tools and tool-check state (its volume is the run's to add).
LocationFacts locationFacts(const RunInputs& inputs, const JunkScanTarget& target);
// The uv cache keeps its hard-linked files blocked: all of the location when it lies inside that cache, the part below
// the cache when it holds it.
struct UVPlacement {
    bool inside = false;
    bool holds = false;
};
UVPlacement uvPlacement(const RunInputs& inputs, const JunkScanTarget& target);
// The run's policy as it applies to `target`: only its cache and developer roots differ between locations. True when
// they changed.
bool setUpPolicy(FilePolicy& policy, const JunkScanTarget& target);

// The part of a single file's measuring that touches nothing of the run: its size, the re-read, the location's
// facts and the policy's verdict.
struct FileReading {
    std::exception_ptr sizeError;  // the size could not be read for the same identity; nothing below is set
    std::int64_t allocated = 0;
    bool unchanged = false;
    std::optional<std::string> refusal;  // the policy's, or the uv cache's
    LocationFacts facts;  // without its volume
};

// `policy` set up for the target; `status` the one the identity was made from, when the read gave one; `siblings`,
// when given, what earlier files of the same policy taught about their folders.
FileReading readFile(const JunkScanTarget& target, const FileIdentity& identity, const StatxRecord* status,
                     const FilePolicy& policy, ParentFolderCache& folders, LocationFacts facts, UVPlacement uv,
                     SiblingPlaces* siblings = nullptr);

// Reads the identities of the locations a batch at a time and measures those that are regular files as readFile
// does: free workers of the shared pool read the batch after the one the run measures, and reach, at a batch's first
// location, reads what they have not read of it yet and returns once it is done. Each thread reads with a policy and
// kept folder of its own. The identities of the files read here are handed to the walks, which read no identity past
// the batch being measured, so each is read once; other locations are left to the run as they were.
class FilesAhead {
public:
    static constexpr std::size_t batchSize = 256;
    static constexpr std::size_t chunkSize = 16;

    // `targets` in the run's order; `policy` the run's, copied for each thread that reads; `helpers` the most
    // pool workers to ask.
    FilesAhead(std::vector<const JunkScanTarget*> targets, RunInputs inputs, const FilePolicy& policy,
               const JunkScanContext& context, std::size_t helpers);
    // Waits for the pool's jobs still reading; those not started never read.
    ~FilesAhead();
    FilesAhead(const FilesAhead&) = delete;
    FilesAhead& operator=(const FilesAhead&) = delete;

    // The run has reached targets[index]. Called for every location, in order: a batch is set up again only once
    // no reader holds a chunk of it, which that order ensures.
    void reach(std::size_t index, WalksAhead& walks);
    // The reading of the location when it is a regular file measured ahead; nothing otherwise. Taken once.
    std::optional<FileReading> take(std::size_t index);
    // The seconds its reading took.
    double seconds(std::size_t index) const;

private:
    struct State;

    void askHelpers();

    std::shared_ptr<State> state_;
    std::size_t helpers_;
};

}  // namespace sorvel::JunkMeasuring
