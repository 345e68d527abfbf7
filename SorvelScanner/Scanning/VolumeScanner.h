// Walks a folder, package, file or volume in parallel into a finished scan tree, and refreshes changed parts of one.
#pragma once

// Contract
//
// Call order. Create a VolumeScanner (worker count, optional read observer), then call scan() (or
// selectiveScanRefresh() with it, SelectiveScanRefresh.h) as often as wanted, from any thread, also concurrently:
// the scanner keeps nothing from one call to the next.
// Each call blocks its calling thread until the tree is finished, the stop is honoured, or it fails.
//
// Threads. scan() runs on the calling thread, which inspects and lists the root, then starts workerCount - 1
// threads (at once, or once it has listed entriesBeforeHelpers entries) and serves as worker 0 itself; it returns
// only after every worker thread has been joined. A worker
// takes a directory from its own stack (stealing from another's when it has none), opens it relative to an open
// ancestor, lists it and inspects its entries outside every lock, then hands the listing to the StoreBuilder.
// Workers share state only through the StoreBuilder (its seen-inode set, sharded, each shard with its own lock,
// consulted before the builder's lock is taken; its lock: node ids, the counters and the progress function; its
// store lock: the one writer of the store, taken by one worker at a time to move finished
// batches of nodes in while the others go on) and the WorkQueue (one lock per worker stack, atomic counts, one
// lock for idle workers only); no lock is held while a directory is read, the builder's lock is never held with
// a queue lock, and the store lock is taken only without the builder's lock held. Threads inherit nothing: the
// stop token, the protected-data gate and the read observer reach every worker explicitly. The progress function
// is called by the builder under its lock (one call at a time, no node added meanwhile) on whichever scan thread
// added the nodes; the final report comes from the calling thread. The read observer is called by the thread
// reading, so from several threads at once.
//
// Ownership. Each scan owns its builder, queue and store. The builder moves nodes into the store as the walk
// goes on and reserves the store once for as many nodes as the file system holds inodes (address space only;
// pages become resident as they are written). The store reaches the caller (a shared_ptr, sole owner) only when
// the scan succeeds, finalised and read-only; a failed or cancelled scan discards it. A directory's descriptor
// stays open while directories below it wait to be opened relative to it, within a budget per scan; past it,
// they are opened through the nearest ancestor still open, with the components between, and a directory keeps
// its own descriptor whatever the budget once its path below that ancestor grows too long to open, so any depth
// is reached whatever the descriptor limit. Each is checked the same way; every descriptor is closed before
// scan() returns. The gate, when given, is borrowed and must outlive the call.
//
// Cancellation. Before the walk begins (at entry, after the root's inspection, or when the root has nothing to
// walk) a requested stop throws CancellationError; once the walk is about to start or under way it throws
// ScanError::cancelled, after every worker has stopped. Workers test the token each time they take a directory.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "DirectoryScanEvent.h"
#include "ScanError.h"
#include "ScanProgress.h"
#include "model/NodeStore.h"
#include "platform/FileURL.h"

namespace sorvel {

class ProtectedDataGate;

class VolumeScanner {
public:
    // workerCount 0 or less: automatic, the active processors clamped to 4...8. With entriesBeforeHelpers above
    // 0 the calling thread walks alone until it has listed that many entries, and the other workers start only
    // then: a tree smaller than that is read without starting a thread, and the tree's store grows as it fills
    // instead of reserving room for the whole file system.
    explicit VolumeScanner(int64_t workerCount = 0, ReadObserver readObserver = {}, int64_t entriesBeforeHelpers = 0);

    int64_t workerCount() const { return workerCount_; }
    // The worker count a scan uses for `requested` on a machine with `activeProcessors`.
    static int64_t resolvedWorkerCount(int64_t requested, int64_t activeProcessors);
    static int64_t activeProcessorCount();

    // Scans `rootURL` (no link followed, the root included), leaving out every path at or beneath one of
    // `exclusions`. Throws ScanError::cannotOpenRoot (root excluded, missing or not inspectable),
    // ScanError::cancelled or CancellationError (see the contract), and nothing for unreadable places inside:
    // those carry the unreadable flag.
    std::shared_ptr<NodeStore> scan(const FileURL& rootURL, const std::vector<std::string>& exclusions,
                                    const ScanProgressFunction& progress = {}, std::stop_token stop = {},
                                    ProtectedDataGate* gate = nullptr) const;

private:
    int64_t workerCount_;
    ReadObserver readObserver_;
    int64_t entriesBeforeHelpers_;
};

}  // namespace sorvel
