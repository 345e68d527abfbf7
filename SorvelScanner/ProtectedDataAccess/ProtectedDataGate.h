// Times reads of privacy-protected folders on threads of their own, so a scan gives such a place up instead of hanging.
#pragma once

#include "ProtectedDataAccessError.h"
#include "ProtectedDataKind.h"
#include "ProtectedDataSkip.h"
#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "model/FileIdentity.h"
#include "platform/CancellationError.h"
#include "platform/FileURL.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvel {

class ParentFolderCache;

// How often a caller waiting for a guarded read looks at it, and how often it re-decides once the first
// limit has passed.
struct GuardedReadIntervals {
    std::chrono::duration<double> poll{0.05};
    std::chrono::duration<double> recheck{0.5};
};

// One gate per scan, shared by all its workers. There is no ambient "current gate": every reader takes the
// gate explicitly (null for none), and a scan hands its gate to each worker thread it starts.
class ProtectedDataGate {
public:
    using Seconds = std::chrono::duration<double>;
    using Hook = std::function<void(const FileURL&)>;
    using ConsentProbe = std::function<bool()>;

    static constexpr Seconds defaultTimeout{5.0};
    static constexpr Seconds defaultSlowLimit{30.0};
    static constexpr Seconds defaultExplicitTimeout{120.0};

    using Intervals = GuardedReadIntervals;

    // slowLimit 30 s and explicitTimeout 120 s (each at least `timeout`), the current consent probe.
    ProtectedDataGate(const FileURL& home, Seconds timeout);
    // Every field given; slowLimit and explicitTimeout are raised to `timeout` where smaller.
    // A null consentVisible means "no probe": an unanswered read gives up as a permission skip.
    ProtectedDataGate(const FileURL& home, Seconds timeout, Hook hook, ConsentProbe consentVisible, Seconds slowLimit,
                      std::set<ProtectedDataKind> explicitKinds, Seconds explicitTimeout, Intervals intervals = {});

    ProtectedDataGate(const ProtectedDataGate&) = delete;
    ProtectedDataGate& operator=(const ProtectedDataGate&) = delete;

    const std::string& home() const { return home_; }
    Seconds timeout() const { return timeout_; }
    Seconds slowLimit() const { return slowLimit_; }
    Seconds explicitTimeout() const { return explicitTimeout_; }
    const std::set<ProtectedDataKind>& explicitKinds() const { return explicitKinds_; }

    // The protected kind of a location below this gate's home, if any.
    std::optional<ProtectedDataKind> kind(const FileURL& url) const { return kind(url.path); }
    std::optional<ProtectedDataKind> kind(std::string_view path) const;

    // Runs `body` for the location `url`. Unprotected locations and kinds already settled run on the calling
    // thread; a kind given up before throws `skipped` at once; otherwise the body runs on a thread of its own
    // while the caller waits within the gate's limits. The body is moved to that thread and may outlive this
    // call: capture by value. `dispose` receives a value that arrives after the caller stopped waiting.
    // Returns the body's value (errno as the body left it), rethrows its error, or throws
    // ProtectedDataAccessError or CancellationError.
    template <class Body, class Result = std::invoke_result_t<Body&>>
    Result guardedRead(const FileURL& url, Body body, std::function<void(Result&)> dispose = {},
                       std::stop_token stop = {});

    // Results, one skip per kind at most, in kind order.
    std::vector<ProtectedDataSkip> skips() const;
    std::vector<std::pair<ProtectedDataKind, FileURL>> skipped() const;
    std::vector<ProtectedDataKind> skippedKinds() const;
    // One `unavailable` entry per skip: the skip's own location for other apps' data, else the kind's folder.
    std::vector<ScanCoverage> coverage() const;

    // Readers taking the scan's gate (null: read directly). Each behaves exactly like the direct read when
    // there is no gate or the location is not protected.
    //
    // FileIdentity::read(url). Throws IdentityError, ProtectedDataAccessError or CancellationError.
    static FileIdentity readIdentity(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop = {});
    // The same through `folders` (none: as above) when the read runs on the calling thread.
    static FileIdentity readIdentity(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop,
                                     ParentFolderCache* folders);
    // ParentFolderCache::status(url), through `folders` when the read runs on the calling thread. Throws as
    // readIdentity does.
    static StatxRecord readStatus(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop,
                                  ParentFolderCache& folders);
    // The children of the directory at `url`, walked and listed without following links, in file-browser order.
    // Throws IdentityError, ProtectedDataAccessError or CancellationError.
    static std::vector<FileURL> contents(const FileURL& url, ProtectedDataGate* gate, std::stop_token stop = {},
                                         ChunkedRun inParallel = {});
    // open(path, O_RDONLY|O_NOFOLLOW|O_DIRECTORY|O_CLOEXEC): a descriptor the caller owns, or -1 with errno
    // set. A gate's refusal or cancellation also gives -1 (errno EACCES or ECANCELED).
    static int openDirectory(std::string_view path, ProtectedDataGate* gate, std::stop_token stop = {});
    // openat(parent, name, same flags), guarded under `url` (the full location of parent/name). When the open
    // runs on the gate's thread it uses a duplicate of `parent`, so the caller may close `parent` at any time.
    static int openDirectoryAt(int parent, std::string_view name, const FileURL& url, ProtectedDataGate* gate,
                               std::stop_token stop = {});

    // The process-wide consent-dialog probe, copied by each gate when it is built. Initially one that answers
    // "no dialog" (this platform shows none), so an unanswered read counts as slow.
    static ConsentProbe consentDialogProbe();
    static void setConsentDialogProbe(ConsentProbe probe);

    // The kinds whose protected folder is the scan root or one of its ancestors, plus the root's own kind.
    static std::set<ProtectedDataKind> folderScanExplicitKinds(const FileURL& home, const FileURL& root);
    // The gate of a folder scan: 5 s, 30 s, 120 s, the explicit kinds above and the current consent probe.
    static std::shared_ptr<ProtectedDataGate> folderScanGate(const FileURL& home, const FileURL& root);
    // Runs `operation(gate)` with a new folder-scan gate; returns its value with the gate's skips. When the
    // operation throws, the error passes through and the skips are dropped.
    template <class Operation>
    static auto folderScan(const FileURL& home, const FileURL& root, Operation&& operation)
        -> std::pair<std::invoke_result_t<Operation&, const std::shared_ptr<ProtectedDataGate>&>,
                     std::vector<ProtectedDataSkip>>;

private:
    // Shared by a waiting caller and its reading thread; the thread never refers to the gate.
    struct PendingRead {
        std::mutex lock;
        std::condition_variable_any arrived;
        bool done = false;
        bool abandoned = false;
        int code = 0;
        std::exception_ptr error;
        virtual ~PendingRead() = default;
        virtual void disposeValue() = 0;  // under `lock`, for a value nobody will take
    };
    template <class T>
    struct TypedPendingRead final : PendingRead {
        std::optional<T> value;
        std::function<void(T&)> dispose;
        void disposeValue() override {
            if (value && dispose) dispose(*value);
            value.reset();
        }
    };

    // Steps before any thread: cancellation, classification, held skip, settled kind.
    // Returns the kind when the read must be threaded, nothing when the body may run here.
    std::optional<ProtectedDataKind> admit(const FileURL& url, const std::stop_token& stop) const;
    // Waits for the pending read within the limits. True: the result arrived in time (settle the kind).
    // False: it arrived in the instant of giving up (use it, settle nothing). Otherwise throws.
    bool await(PendingRead& pending, ProtectedDataKind kind, const FileURL& url, const std::stop_token& stop);
    ProtectedDataAccessError recordSkip(ProtectedDataKind kind, const FileURL& url, ProtectedDataSkipReason reason);
    void settle(ProtectedDataKind kind);
    static void startReadingThread(std::function<void()> work);

    std::string home_;
    Seconds timeout_;
    Seconds slowLimit_;
    Seconds explicitTimeout_;
    std::set<ProtectedDataKind> explicitKinds_;
    Hook hook_;
    ConsentProbe consentVisible_;
    Intervals intervals_;
    std::vector<std::pair<ProtectedDataKind, NormalizedPath>> folders_;  // classification table, normalised once

    mutable std::mutex lock_;
    std::map<ProtectedDataKind, ProtectedDataSkip> held_;
    std::set<ProtectedDataKind> settled_;
};

template <class Body, class Result>
Result ProtectedDataGate::guardedRead(const FileURL& url, Body body, std::function<void(Result&)> dispose,
                                      std::stop_token stop) {
    static_assert(!std::is_void_v<Result>, "a guarded read returns a value");
    const std::optional<ProtectedDataKind> kind = admit(url, stop);
    if (!kind) return body();

    auto pending = std::make_shared<TypedPendingRead<Result>>();
    pending->dispose = std::move(dispose);
    startReadingThread([pending, body = std::move(body), hook = hook_, url]() mutable {
        std::optional<Result> value;
        std::exception_ptr error;
        int code = 0;
        try {
            if (hook) hook(url);
            errno = 0;
            value.emplace(body());
            code = errno;
        } catch (...) {
            code = errno;
            error = std::current_exception();
        }
        std::lock_guard guard(pending->lock);
        if (!pending->abandoned) {
            pending->value = std::move(value);
            pending->error = error;
            pending->code = code;
            pending->done = true;
        } else if (value && pending->dispose) {
            pending->dispose(*value);
        }
        pending->arrived.notify_all();
    });

    const bool inTime = await(*pending, *kind, url, stop);
    if (inTime && *kind != ProtectedDataKind::otherAppData) settle(*kind);
    std::lock_guard guard(pending->lock);
    if (pending->error) {
        errno = pending->code;  // the caller tells a missing place from an unreadable one by it
        std::rethrow_exception(pending->error);
    }
    if (inTime) errno = pending->code;
    return std::move(*pending->value);
}

template <class Operation>
auto ProtectedDataGate::folderScan(const FileURL& home, const FileURL& root, Operation&& operation)
    -> std::pair<std::invoke_result_t<Operation&, const std::shared_ptr<ProtectedDataGate>&>,
                 std::vector<ProtectedDataSkip>> {
    const std::shared_ptr<ProtectedDataGate> gate = folderScanGate(home, root);
    auto value = operation(gate);
    return {std::move(value), gate->skips()};
}

}  // namespace sorvel
