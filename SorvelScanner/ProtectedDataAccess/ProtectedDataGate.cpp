#include "ProtectedDataGate.h"

#include "ReadingThreads.h"
#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "model/ParentFolderCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace sorvel {

namespace {

struct ProbeSlot {
    std::mutex lock;
    ProtectedDataGate::ConsentProbe probe = [] { return false; };
};

ProbeSlot& probeSlot() {
    static ProbeSlot slot;
    return slot;
}

constexpr int directoryFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

void closeDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
}

// Owns a duplicate of a parent directory for a read that may outlive the caller's descriptor.
struct OwnedDescriptor {
    int fd;
    explicit OwnedDescriptor(int f) : fd(f) {}
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() { closeDescriptor(fd); }
};

// The descriptor a guarded open gives, or -1 with errno as open(2) would set it: ECANCELED when stopped, EACCES
// when the gate refused or gave up.
template <class Open>
int descriptorOrErrno(Open&& open) {
    try {
        return open();
    } catch (const CancellationError&) {
        errno = ECANCELED;
    } catch (...) {
        errno = EACCES;
    }
    return -1;
}

}  // namespace

ProtectedDataGate::ProtectedDataGate(const FileURL& home, Seconds timeout)
    : ProtectedDataGate(home, timeout, nullptr, consentDialogProbe(), defaultSlowLimit, {}, defaultExplicitTimeout) {}

ProtectedDataGate::ProtectedDataGate(const FileURL& home, Seconds timeout, Hook hook, ConsentProbe consentVisible,
                                     Seconds slowLimit, std::set<ProtectedDataKind> explicitKinds,
                                     Seconds explicitTimeout, Intervals intervals)
    : home_(home.path),
      timeout_(timeout),
      slowLimit_(std::max(slowLimit, timeout)),
      explicitTimeout_(std::max(explicitTimeout, timeout)),
      explicitKinds_(std::move(explicitKinds)),
      hook_(std::move(hook)),
      consentVisible_(std::move(consentVisible)),
      intervals_(intervals) {
    std::string_view homePath = home_;
    while (homePath.ends_with('/')) homePath.remove_suffix(1);
    const std::string homeKey = NormalizedPath::normalize(homePath);
    for (auto kind : allProtectedDataKinds)
        for (auto relative : relativePaths(kind))
            folders_.emplace_back(kind, NormalizedPath(homeKey + "/" + std::string(relative)));
}

std::optional<ProtectedDataKind> ProtectedDataGate::kind(std::string_view path) const {
    // Every read asks: an ASCII path is its own normal form, and needs no copy.
    std::string composed;
    const std::string_view key = NormalizedPath::normalize(path, composed);
    for (const auto& [kind, folder] : folders_) {
        if (key == folder.key()) {
            if (kind == ProtectedDataKind::otherAppData) continue;  // a container root is not app data
            return kind;
        }
        if (key.starts_with(folder.prefix())) return kind;
    }
    return std::nullopt;
}

std::optional<ProtectedDataKind> ProtectedDataGate::admit(const FileURL& url, const std::stop_token& stop) const {
    checkCancellation(stop);
    const auto found = kind(url);
    if (!found) return std::nullopt;
    std::lock_guard guard(lock_);
    if (auto held = held_.find(*found); held != held_.end())
        throw ProtectedDataAccessError::skipped(*found, held->second.reason);
    if (settled_.contains(*found)) return std::nullopt;
    return found;
}

bool ProtectedDataGate::await(PendingRead& pending, ProtectedDataKind kind, const FileURL& url,
                              const std::stop_token& stop) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto deadline = start + std::chrono::duration_cast<Clock::duration>(timeout_);
    const bool isExplicit = explicitKinds_.contains(kind);
    const auto poll = std::chrono::duration_cast<Clock::duration>(intervals_.poll);
    const auto recheck = std::chrono::duration_cast<Clock::duration>(intervals_.recheck);

    std::optional<ProtectedDataSkipReason> giveUp;
    while (!giveUp) {
        {
            std::unique_lock guard(pending.lock);
            if (pending.arrived.wait_until(guard, stop, Clock::now() + poll, [&] { return pending.done; })) return true;
            if (stop.stop_requested()) {
                pending.abandoned = true;
                throw CancellationError();
            }
        }
        const auto now = Clock::now();
        if (now < deadline) continue;
        deadline = now + recheck;
        const Seconds elapsed = now - start;
        if (consentVisible_ && !consentVisible_()) {
            if (elapsed >= slowLimit_) giveUp = ProtectedDataSkipReason::slow;
        } else if (!isExplicit || elapsed >= explicitTimeout_) {
            giveUp = ProtectedDataSkipReason::permission;
        }
    }
    {
        std::lock_guard guard(pending.lock);
        if (pending.done) return false;  // it answered in the very instant: use it
        pending.abandoned = true;
    }
    throw recordSkip(kind, url, *giveUp);
}

ProtectedDataAccessError ProtectedDataGate::recordSkip(ProtectedDataKind kind, const FileURL& url,
                                                       ProtectedDataSkipReason reason) {
    {
        std::lock_guard guard(lock_);
        held_.try_emplace(kind, ProtectedDataSkip{kind, url, reason});  // the first give-up of a kind is kept
    }
    return reason == ProtectedDataSkipReason::slow ? ProtectedDataAccessError::tooSlow(kind)
                                                   : ProtectedDataAccessError::permissionPending(kind);
}

void ProtectedDataGate::settle(ProtectedDataKind kind) {
    std::lock_guard guard(lock_);
    settled_.insert(kind);
}

void ProtectedDataGate::startReadingThread(std::function<void()> work) {
    ReadingThreads::shared().run(std::move(work));
}

std::vector<ProtectedDataSkip> ProtectedDataGate::skips() const {
    std::lock_guard guard(lock_);
    std::vector<ProtectedDataSkip> result;
    for (const auto& [kind, skip] : held_) result.push_back(skip);
    return result;
}

std::vector<std::pair<ProtectedDataKind, FileURL>> ProtectedDataGate::skipped() const {
    std::vector<std::pair<ProtectedDataKind, FileURL>> result;
    for (auto& skip : skips()) result.emplace_back(skip.kind, std::move(skip.url));
    return result;
}

std::vector<ProtectedDataKind> ProtectedDataGate::skippedKinds() const {
    std::vector<ProtectedDataKind> result;
    for (const auto& skip : skips()) result.push_back(skip.kind);
    return result;
}

std::vector<ScanCoverage> ProtectedDataGate::coverage() const {
    std::vector<ScanCoverage> result;
    for (const auto& skip : skips()) {
        FileURL place = skip.kind == ProtectedDataKind::otherAppData
                            ? skip.url
                            : FileURL(home_, true).appending(relativePaths(skip.kind).front(), true);
        result.emplace_back(std::move(place), CoverageState::unavailable, skip.note());
    }
    return result;
}

FileIdentity ProtectedDataGate::readIdentity(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop) {
    if (!gate) return FileIdentity::read(url);
    return gate->guardedRead(
        url, [url] { return FileIdentity::read(url); }, {}, stop);
}

FileIdentity ProtectedDataGate::readIdentity(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop,
                                             ParentFolderCache* folders) {
    if (!folders) return readIdentity(url, gate, stop);
    return FileIdentity::fromStatx(readStatus(url, gate, stop, *folders));
}

StatxRecord ProtectedDataGate::readStatus(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop,
                                          ParentFolderCache& folders) {
    if (!gate || !gate->admit(url, stop)) return folders.status(url);
    // A read on a thread of its own may outlive the pass that keeps the folder: it opens its own.
    return gate->guardedRead(
        url, [url] { return ParentFolderCache().status(url); }, {}, stop);
}

std::vector<FileURL> ProtectedDataGate::contents(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop,
                                                 ChunkedRun inParallel) {
    // Owns all it uses: a read on a thread of its own may outlive this call.
    auto list = [url, stop, inParallel = std::move(inParallel)] {
        return FileIdentity::withParent(url, [&](int parent, const std::string& name) {
            return noFollowDirectoryURLs(parent, name, url, stop, inParallel);
        });
    };
    if (!gate) return list();
    return gate->guardedRead(url, std::move(list), {}, stop);
}

int ProtectedDataGate::openDirectory(std::string_view path, ProtectedDataGate* gate, std::stop_token stop) {
    std::string ownedPath(path);
    if (!gate) return ::open(ownedPath.c_str(), directoryFlags);
    return descriptorOrErrno([&] {
        return gate->guardedRead(
            FileURL(ownedPath, true), [ownedPath] { return ::open(ownedPath.c_str(), directoryFlags); },
            std::function<void(int&)>(closeDescriptor), stop);
    });
}

int ProtectedDataGate::openDirectoryAt(int parent, std::string_view name, const FileURL& url, ProtectedDataGate* gate,
                                       std::stop_token stop) {
    std::string ownedName(name);
    if (!gate) return ::openat(parent, ownedName.c_str(), directoryFlags);
    return descriptorOrErrno([&] {
        if (!gate->admit(url, stop)) return ::openat(parent, ownedName.c_str(), directoryFlags);  // runs here
        const int duplicate = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
        if (duplicate < 0) return -1;
        auto owned = std::make_shared<OwnedDescriptor>(duplicate);
        return gate->guardedRead(
            url, [owned, ownedName] { return ::openat(owned->fd, ownedName.c_str(), directoryFlags); },
            std::function<void(int&)>(closeDescriptor), stop);
    });
}

ProtectedDataGate::ConsentProbe ProtectedDataGate::consentDialogProbe() {
    auto& slot = probeSlot();
    std::lock_guard guard(slot.lock);
    return slot.probe;
}

void ProtectedDataGate::setConsentDialogProbe(ConsentProbe probe) {
    auto& slot = probeSlot();
    std::lock_guard guard(slot.lock);
    slot.probe = std::move(probe);
}

std::set<ProtectedDataKind> ProtectedDataGate::folderScanExplicitKinds(const FileURL& home, const FileURL& root) {
    std::set<ProtectedDataKind> kinds;
    const std::string rootKey = NormalizedPath::normalize(root.path);
    for (auto kind : allProtectedDataKinds) {
        for (auto relative : relativePaths(kind)) {
            if (NormalizedPath(FileURL(home.path, true).appending(relative).path).covers(rootKey)) {
                kinds.insert(kind);
                break;
            }
        }
    }
    if (auto own = classifyProtectedLocation(root.path, home.path)) kinds.insert(*own);
    return kinds;
}

std::shared_ptr<ProtectedDataGate> ProtectedDataGate::folderScanGate(const FileURL& home, const FileURL& root) {
    return std::make_shared<ProtectedDataGate>(home, defaultTimeout, nullptr, consentDialogProbe(), defaultSlowLimit,
                                               folderScanExplicitKinds(home, root), defaultExplicitTimeout);
}

}  // namespace sorvel
