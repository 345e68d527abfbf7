#include "VolumeScanner.h"

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "DirectoryReader.h"
#include "PendingDir.h"
#include "SharedStatusReads.h"
#include "StoreBuilder.h"
#include "WorkQueue.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "platform/CancellationError.h"
#include "platform/FolderTrail.h"
#include "platform/ParallelWork.h"

namespace sorvel {

namespace {

// Directories kept open for their waiting children, per scan.
int64_t descriptorBudget() { return static_cast<int64_t>(folderDescriptorBudget()); }

std::string childPath(std::string_view parentPath, std::string_view name) {
    std::string path;
    path.reserve(parentPath.size() + 1 + name.size());
    path.append(parentPath);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// Everything one scan's workers share, handed to each explicitly.
struct Walk {
    Walk(StoreBuilder& builder, size_t workers, DirectoryReader::Context readContext, int64_t descriptorBudget)
        : builder(builder), readContext(std::move(readContext)), descriptorBudget(descriptorBudget), queue(workers) {}

    StoreBuilder& builder;
    const DirectoryReader::Context readContext;
    std::atomic<int64_t> retainedDescriptors{0};
    const int64_t descriptorBudget;
    // After the counter: directories still queued when a walk stops hand their descriptors back to it.
    WorkQueue queue;

    std::mutex failureLock;
    std::exception_ptr failure;  // the first one

    // A long listing's status reads, shared with every worker as it finishes its directory.
    const DirectoryReader::StatusReads readStatuses = [this](int directoryFd, std::span<const char* const> names,
                                                             std::span<std::optional<StatInfo>> out) {
        const auto reads = std::make_shared<SharedStatusReads>(directoryFd, names, out);
        queue.share(reads);
        while (reads->readSome()) {}
        queue.withdraw(reads);
        reads->waitUntilRead();
    };

    void fail(std::exception_ptr error) {
        {
            std::lock_guard guard(failureLock);
            if (!failure) failure = std::move(error);
        }
        queue.cancel();
    }
};

// The open directory a directory is reached through, and how long its path is: the directory's own path
// continues it with the components to open relative to it. No anchor: opened by its absolute path (the root).
struct Reach {
    std::shared_ptr<const DirectoryAnchor> anchor;
    size_t anchorPathLength = 0;

    // The components below the anchor, NUL-terminated (a suffix of `path`); `path` itself without an anchor.
    const char* relativeName(const std::string& path) const {
        if (!anchor) return path.c_str();
        size_t start = std::min(anchorPathLength, path.size());
        while (start < path.size() && path[start] == '/') ++start;
        return path.c_str() + start;
    }
    int directory() const { return anchor ? anchor->fd.get() : AT_FDCWD; }
};

// Past this many bytes below its anchor a directory keeps its own descriptor whatever the budget, so that every
// child's path relative to an anchor (this, a "/" and a name of up to NAME_MAX bytes) stays openable.
constexpr size_t kLongestAnchorDistance = PATH_MAX - NAME_MAX - 2;

// A directory recorded this large lists thousands of entries.
constexpr int64_t kLargeDirectoryBytes = 64 * 1024;

// The parent all subdirectories of one directory share: its node, its path and the directory they are opened
// through.
class SubdirectoryCollector {
public:
    explicit SubdirectoryCollector(Walk& walk) : walk_(walk) {}

    // Copies the listed entries at `toWalk` (names NUL-terminated, ready for openat) and empties `toWalk`.
    void take(const DirectoryListing& listing, std::vector<uint32_t>& toWalk) {
        if (toWalk.empty()) return;
        if (!parent_) parent_ = std::make_shared<PendingParent>();
        DirectoryListing& subdirectories = parent_->subdirectories;
        for (uint32_t index : toWalk) {
            ScannedEntry entry = listing.entries[index];
            const std::string_view name = listing.name(entry);
            entry.nameOffset = static_cast<uint32_t>(subdirectories.names.size());
            subdirectories.names.append(name);
            subdirectories.names.push_back('\0');
            subdirectories.entries.push_back(entry);
        }
        toWalk.clear();
    }

    // Queues every collected subdirectory under the directory `nodeID` at `path`, which was reached through
    // `reach` and is open as `fd`. The directory's descriptor is kept for them while the scan's budget allows
    // (always when `counted` is false: the root's one descriptor, and when the path below the anchor grows too
    // long to open relative to it); otherwise they are opened through the same anchor as their parent.
    void queue(NodeID nodeID, std::string path, PathTrie::State exclusions, UniqueFd fd, const Reach& reach,
               std::vector<PendingDir>& out, bool counted = true) {
        if (!parent_) return;
        parent_->nodeID = nodeID;
        parent_->exclusions = exclusions;
        if (fd && keeps(path, reach, counted)) {
            parent_->anchor =
                std::make_shared<const DirectoryAnchor>(std::move(fd), counted ? &walk_.retainedDescriptors : nullptr);
            parent_->anchorPathLength = path.size();
        } else {
            parent_->anchor = reach.anchor;
            parent_->anchorPathLength = reach.anchorPathLength;
        }
        parent_->path = std::move(path);
        const auto count = static_cast<uint32_t>(parent_->subdirectories.entries.size());
        const auto first = static_cast<std::ptrdiff_t>(out.size());
        for (uint32_t i = 0; i < count; ++i) out.push_back(PendingDir{parent_, i});
        // The last queued is read next: a huge directory started late would be read alone at the end.
        std::stable_partition(out.begin() + first, out.end(), [](const PendingDir& dir) {
            return dir.entry().stat.logicalSize < kLargeDirectoryBytes;
        });
        parent_.reset();
    }

private:
    // Counts a kept descriptor against the budget (the caller's anchor releases it).
    bool keeps(const std::string& path, const Reach& reach, bool counted) {
        if (!counted || !reach.anchor) return true;
        const bool tooFar = path.size() - std::min(path.size(), reach.anchorPathLength) > kLongestAnchorDistance;
        if (walk_.retainedDescriptors.fetch_add(1, std::memory_order_relaxed) < walk_.descriptorBudget || tooFar)
            return true;
        walk_.retainedDescriptors.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }

    Walk& walk_;
    std::shared_ptr<PendingParent> parent_;
};

// What one worker reuses from one directory to the next.
struct WorkerState {
    DirectoryListing listing;
    DirectoryReader::ReadBuffer buffer;
    ListingPlan plan;
    std::vector<PendingDir> discovered;
};

// Reads the directory at `path`, reached through `reach`, and adds its node under `parentID` (or, for the root,
// the node `rootID` added already) with the name `name`, and its entries; queues its subdirectories in `state`.
// A listing longer than one batch goes to the builder part by part, so no worker ever holds a huge listing.
// Returns how many entries the directory listed.
int64_t readDirectory(Walk& walk, WorkerState& state, const Reach& reach, std::string_view name, std::string path,
                      const StatInfo& stat, FileFlags flags, NodeID parentID, PathTrie::State exclusions,
                      NodeID rootID = invalidNodeID) {
    StoreBuilder& builder = walk.builder;
    const bool isRoot = rootID != invalidNodeID;
    SubdirectoryCollector subdirectories(walk);
    NodeID id = rootID;
    int64_t listed = 0;

    const DirectoryReader::BatchHandler onBatch = [&](DirectoryListing& part) {
        listed += static_cast<int64_t>(part.entries.size());
        if (id == invalidNodeID) id = builder.addDirectoryNode(parentID, name, stat, flags);
        builder.addEntries(id, path, part, exclusions, state.plan);
        subdirectories.take(part, state.plan.toWalk);
    };
    DirectoryReader::Context context = walk.readContext;
    context.onBatch = &onBatch;
    context.buffer = &state.buffer;
    context.readStatuses = &walk.readStatuses;
    UniqueFd fd = DirectoryReader::readDirectoryAt(reach.directory(), reach.relativeName(path), path, stat.identity,
                                                   state.listing, context);

    FileFlags unreadable;
    if (!fd || state.listing.incomplete) {
        unreadable = FileFlags::unreadable;
        if (!state.listing.refused) unreadable |= FileFlags::changedWhileRead;
    }
    if (id == invalidNodeID)
        id = builder.addDirectory(parentID, name, stat, flags | unreadable, path, fd ? &state.listing : nullptr,
                                  exclusions, state.plan);
    else  // the root's listing never triggers a progress report
        builder.finishDirectory(id, path, state.listing, exclusions, state.plan, unreadable, !isRoot);
    subdirectories.take(state.listing, state.plan.toWalk);
    subdirectories.queue(id, std::move(path), exclusions, std::move(fd), reach, state.discovered, !isRoot);
    return listed + static_cast<int64_t>(state.listing.entries.size());
}

// `afterDirectory`, when given, hears the entries of each directory this worker has read.
void runWorker(Walk& walk, size_t worker, const std::function<void(int64_t)>* afterDirectory = nullptr) {
    WorkerState state;
    PendingDir job;
    std::shared_ptr<SharedStatusReads> help;
    try {
        while (walk.queue.next(worker, job, help)) {
            if (help) {
                help->help();
                help.reset();
                continue;
            }
            if (walk.readContext.stop.stop_requested()) {
                walk.fail(std::make_exception_ptr(ScanError::cancelled()));
                return;
            }
            const PendingParent& parent = *job.parent;
            const ScannedEntry& entry = job.entry();
            const std::string_view name = parent.subdirectories.name(entry);
            FileFlags flags = FileFlags::directory;
            if (entry.isPackage) flags |= FileFlags::package;
            const int64_t listed = readDirectory(walk, state, Reach{parent.anchor, parent.anchorPathLength}, name,
                                                 childPath(parent.path, name), entry.stat, flags, parent.nodeID,
                                                 walk.builder.exclusionsBelow(parent.exclusions, name));
            job.parent.reset();  // the last child of a parent releases the parent's hold on its anchor here
            walk.queue.complete(worker, state.discovered);
            if (afterDirectory && *afterDirectory) (*afterDirectory)(listed);
        }
    } catch (...) {
        walk.fail(std::current_exception());
    }
}

// The workers besides the calling thread. However the scan ends, the walk is ended before they are joined, so
// none is left waiting for work.
class HelperThreads {
public:
    HelperThreads(Walk& walk, size_t workers) : walk_(walk), workers_(workers) {}
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    ~HelperThreads() { join(); }

    // Starts them, once.
    void start() {
        if (started_) return;
        started_ = true;
        threads_.reserve(workers_ - 1);
        try {
            for (size_t worker = 1; worker < workers_; ++worker)
                threads_.emplace_back([this, worker] { runWorker(walk_, worker); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones running (the caller at least) finish the walk between them.
        }
    }
    void join() {
        walk_.queue.cancel();  // finished already when the walk went to its end
        threads_.clear();
    }

private:
    Walk& walk_;
    const size_t workers_;
    bool started_ = false;
    std::vector<std::jthread> threads_;
};

}  // namespace

VolumeScanner::VolumeScanner(int64_t workerCount, ReadObserver readObserver, int64_t entriesBeforeHelpers)
    : workerCount_(workerCount), readObserver_(std::move(readObserver)), entriesBeforeHelpers_(entriesBeforeHelpers) {}

int64_t VolumeScanner::resolvedWorkerCount(int64_t requested, int64_t activeProcessors) {
    if (requested > 0) return requested;
    return std::clamp<int64_t>(activeProcessors, 4, 8);
}

int64_t VolumeScanner::activeProcessorCount() { return ParallelWork::processorCount(); }

std::shared_ptr<NodeStore> VolumeScanner::scan(const FileURL& rootURL, const std::vector<std::string>& exclusions,
                                               const ScanProgressFunction& progress, std::stop_token stop,
                                               ProtectedDataGate* gate) const {
    const std::string& rootPath = rootURL.path;
    checkCancellation(stop);

    const PathMatcher matcher(exclusions);
    if (!matcher.empty() && matcher.contains(rootPath)) throw ScanError::cannotOpenRoot(rootPath);

    std::optional<StatInfo> rootStat;
    try {
        rootStat = gate ? gate->guardedRead(
                              FileURL(rootPath), [rootPath] { return DirectoryReader::lstatInfo(rootPath); }, {}, stop)
                        : DirectoryReader::lstatInfo(rootPath);
    } catch (const std::exception&) {
        rootStat.reset();  // skipped, too slow or cancelled: no result
    }
    checkCancellation(stop);
    if (!rootStat) throw ScanError::cannotOpenRoot(rootPath);

    const DirectoryReader::Context readContext{readObserver_ ? &readObserver_ : nullptr, gate, stop};
    // The processors are asked only when no count was given: a caller scanning many small folders gives one.
    const auto workers =
        static_cast<size_t>(workerCount_ > 0 ? workerCount_ : resolvedWorkerCount(0, activeProcessorCount()));
    StoreBuilder builder(progress, matcher, entriesBeforeHelpers_ > 0);
    Walk walk(builder, workers, readContext, descriptorBudget());

    FileFlags rootFlags;
    if (rootStat->isDirectory()) {
        rootFlags = FileFlags::directory;
        if (DirectoryReader::isPackageName(rootURL.lastPathComponent())) rootFlags |= FileFlags::package;
    } else if (rootStat->isSymlink()) {
        rootFlags = FileFlags::symlink;
    }
    const NodeID root = builder.addRoot(rootPath, *rootStat, rootFlags);
    HelperThreads helpers(walk, workers);
    // A huge root directory has its status reads shared like any other: the helpers must be there for them.
    if (workers > 1 && rootStat->isDirectory() && rootStat->logicalSize >= kLargeDirectoryBytes) helpers.start();
    WorkerState rootState;
    int64_t entriesRead = 0;
    if (rootStat->isDirectory())
        entriesRead = readDirectory(walk, rootState, Reach{}, {}, rootPath, *rootStat, rootFlags, invalidNodeID,
                                    builder.rootExclusions(), root);
    if (rootState.discovered.empty()) {
        checkCancellation(stop);
        return builder.finishStore();
    }
    if (stop.stop_requested()) throw ScanError::cancelled();
    walk.queue.seed(rootState.discovered);
    rootState = {};
    // A small tree is read before helpers would have started: they join once the walk has shown its size.
    if (workers == 1 || entriesRead >= entriesBeforeHelpers_) helpers.start();
    const std::function<void(int64_t)> afterDirectory = [&](int64_t listed) {
        entriesRead += listed;
        if (entriesRead >= entriesBeforeHelpers_) helpers.start();
    };
    runWorker(walk, 0, &afterDirectory);
    helpers.join();
    if (walk.failure) std::rethrow_exception(walk.failure);
    return builder.finishStore();
}

}  // namespace sorvel
