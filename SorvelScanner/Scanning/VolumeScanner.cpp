#include "VolumeScanner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "DirectoryReader.h"
#include "PendingDir.h"
#include "StoreBuilder.h"
#include "WorkQueue.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "platform/CancellationError.h"

namespace sorvel {

namespace {

// Directories kept open for their waiting children, per scan: half of what the process may open, leaving room
// for everything else, and never so many that a deep, bushy tree exhausts the table.
int64_t descriptorBudget() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    const auto soft = static_cast<int64_t>(limit.rlim_cur);
    return std::clamp<int64_t>((soft - 128) / 2, 0, 1024);
}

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
    Walk(StoreBuilder& builder, WorkQueue& queue, DirectoryReader::Context readContext, int64_t descriptorBudget)
        : builder(builder), queue(queue), readContext(std::move(readContext)), descriptorBudget(descriptorBudget) {}

    StoreBuilder& builder;
    WorkQueue& queue;
    const DirectoryReader::Context readContext;
    std::atomic<int64_t> retainedDescriptors{0};
    const int64_t descriptorBudget;

    std::mutex failureLock;
    std::exception_ptr failure;  // the first one

    void fail(std::exception_ptr error) {
        {
            std::lock_guard guard(failureLock);
            if (!failure) failure = std::move(error);
        }
        queue.cancel();
    }
};

// The subdirectories to walk, copied out of a listing with their names NUL-terminated for openat. The
// directory's descriptor is kept for them while `retained` stays within `budget` (always when no counter).
std::shared_ptr<PendingParent> makeParent(NodeID nodeID, std::string path, UniqueFd fd, const DirectoryListing& listing,
                                          const std::vector<uint32_t>& toWalk, std::atomic<int64_t>* retained,
                                          int64_t budget) {
    auto parent = std::make_shared<PendingParent>();
    parent->nodeID = nodeID;
    parent->path = std::move(path);
    if (fd && !retained) {
        parent->fd = std::move(fd);
    } else if (fd && retained->fetch_add(1, std::memory_order_relaxed) < budget) {
        parent->fd = std::move(fd);
        parent->retainedDescriptors = retained;
    } else if (fd) {
        retained->fetch_sub(1, std::memory_order_relaxed);
    }
    DirectoryListing& subdirectories = parent->subdirectories;
    subdirectories.entries.reserve(toWalk.size());
    for (uint32_t index : toWalk) {
        ScannedEntry entry = listing.entries[index];
        const std::string_view name = listing.name(entry);
        entry.nameOffset = static_cast<uint32_t>(subdirectories.names.size());
        subdirectories.names.append(name);
        subdirectories.names.push_back('\0');
        subdirectories.entries.push_back(entry);
    }
    return parent;
}

void runWorker(Walk& walk, size_t worker) {
    DirectoryListing listing;  // reused for every directory this worker reads
    std::vector<uint32_t> toWalk;
    std::vector<PendingDir> discovered;
    PendingDir job;
    try {
        while (walk.queue.next(worker, job)) {
            if (walk.readContext.stop.stop_requested()) {
                walk.fail(std::make_exception_ptr(ScanError::cancelled()));
                return;
            }
            const PendingParent& parent = *job.parent;
            const ScannedEntry& entry = job.entry();
            const std::string_view name = parent.subdirectories.name(entry);
            std::string path = childPath(parent.path, name);
            UniqueFd fd = parent.fd ? DirectoryReader::readDirectoryAt(parent.fd.get(), name.data(), path,
                                                                       entry.stat.identity, listing, walk.readContext)
                                    : DirectoryReader::readDirectoryAt(AT_FDCWD, path.c_str(), path,
                                                                       entry.stat.identity, listing, walk.readContext);
            FileFlags flags = FileFlags::directory;
            if (entry.isPackage) flags |= FileFlags::package;
            if (!fd || listing.incomplete) flags |= FileFlags::unreadable;

            toWalk.clear();
            const NodeID id = walk.builder.addDirectory(parent.nodeID, name, entry.stat, flags, path,
                                                        fd ? &listing : nullptr,
                                                        walk.builder.mayHoldExclusions(path), toWalk);
            job.parent.reset();  // the last child of a parent closes the parent's descriptor here
            if (!toWalk.empty()) {
                auto next = makeParent(id, std::move(path), std::move(fd), listing, toWalk, &walk.retainedDescriptors,
                                       walk.descriptorBudget);
                for (uint32_t i = 0; i < toWalk.size(); ++i) discovered.push_back(PendingDir{next, i});
            }
            walk.queue.complete(worker, discovered);
        }
    } catch (...) {
        walk.fail(std::current_exception());
    }
}

}  // namespace

VolumeScanner::VolumeScanner(int64_t workerCount, ReadObserver readObserver)
    : _workerCount(workerCount), _readObserver(std::move(readObserver)) {}

int64_t VolumeScanner::resolvedWorkerCount(int64_t requested, int64_t activeProcessors) {
    if (requested > 0) return requested;
    return std::clamp<int64_t>(activeProcessors, 4, 8);
}

int64_t VolumeScanner::activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return std::max<int64_t>(1, std::thread::hardware_concurrency());
}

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

    const DirectoryReader::Context readContext{_readObserver ? &_readObserver : nullptr, gate, stop};
    FileFlags rootFlags;
    DirectoryListing rootListing;
    UniqueFd rootFd;
    if (rootStat->isDirectory) {
        rootFlags = FileFlags::directory;
        if (DirectoryReader::isPackageName(rootURL.lastPathComponent())) rootFlags |= FileFlags::package;
        rootFd = DirectoryReader::readDirectoryAt(AT_FDCWD, rootPath.c_str(), rootPath, rootStat->identity,
                                                  rootListing, readContext);
        if (!rootFd || rootListing.incomplete) rootFlags |= FileFlags::unreadable;
    } else if (rootStat->isSymlink) {
        rootFlags = FileFlags::symlink;
    }

    StoreBuilder builder(progress, matcher);
    std::vector<uint32_t> toWalk;
    builder.addRoot(rootPath, *rootStat, rootFlags, rootFd ? &rootListing : nullptr, toWalk);
    if (toWalk.empty()) {
        checkCancellation(stop);
        return builder.finishStore();
    }
    if (stop.stop_requested()) throw ScanError::cancelled();

    const auto workers = static_cast<size_t>(resolvedWorkerCount(_workerCount, activeProcessorCount()));
    std::vector<PendingDir> initial;
    {
        auto root = makeParent(0, rootPath, std::move(rootFd), rootListing, toWalk, nullptr, 0);
        for (uint32_t i = 0; i < toWalk.size(); ++i) initial.push_back(PendingDir{root, i});
    }
    rootListing = {};

    WorkQueue queue(workers, std::move(initial));
    Walk walk(builder, queue, readContext, descriptorBudget());
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers - 1);
        for (size_t worker = 1; worker < workers; ++worker)
            threads.emplace_back([&walk, worker] { runWorker(walk, worker); });
        runWorker(walk, 0);
    }  // every worker joined
    if (walk.failure) std::rethrow_exception(walk.failure);
    return builder.finishStore();
}

}  // namespace sorvel
