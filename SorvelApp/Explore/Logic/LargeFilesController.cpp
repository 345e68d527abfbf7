/*
 * Runs the list of large and old files from stored filters to confirmed deletion. A caller takes a
 * Request, which freezes the filters and the tree's identity, and passes it to load, which
 * computes the list in the background and stores the result through callbacks. Ticks are kept as
 * node ids beside the list and are pruned when a new list arrives. Every change the view must
 * redraw ends in changed(), except in stop(), which only drops the work and forgets the request.
 */
#include "SorvelApp/Explore/Logic/LargeFilesController.h"

#include "platform/SharedFormatters.h"

#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/LargeFiles/LargeFileFinder.h"
#include "platform/AtomicFile.h"
#include "platform/FailureText.h"
#include "platform/UserDefaults.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <cctype>

namespace sorvel {

LargeFilesController::LargeFilesController(UserDefaults& defaults, CleanupEngine* cleanup, MainThreadExecutor& executor,
                                           BackgroundRunner background, Hooks hooks)
    : defaults_(defaults), cleanup_(cleanup), task_(executor, std::move(background)), hooks_(std::move(hooks)) {}

std::int64_t LargeFilesController::minimum() const {
    // Presence is tested first, so a stored 0 counts as a choice and only a missing key yields the
    // default.
    return defaults_.object(minimumKey) ? defaults_.integerForKey(minimumKey) : defaultMinimum;
}

std::int64_t LargeFilesController::age() const { return defaults_.integerForKey(ageKey); }

bool LargeFilesController::installersOnly() const { return defaults_.boolForKey(installersKey); }

void LargeFilesController::setMinimum(std::int64_t bytes) { defaults_.set(minimumKey, PropertyListValue(bytes)); }

void LargeFilesController::setAge(std::int64_t days) { defaults_.set(ageKey, PropertyListValue(days)); }

void LargeFilesController::setInstallersOnly(bool on) { defaults_.set(installersKey, PropertyListValue(on)); }

LargeFilesController::Request LargeFilesController::request(const std::shared_ptr<const NodeStore>& store, NodeID root,
                                                            SizeMode mode) const {
    // The filters are copied here, so a later setter has no effect on the list until a new request
    // is made and loaded.
    return {StoreIdentity(store), root, mode, minimum(), age(), installersOnly()};
}

void LargeFilesController::load(const Request& request, const std::shared_ptr<const NodeStore>& store,
                                const FileURL& home, bool force) {
    // An equal request is ignored even if its computation is still running or has failed, so
    // retrying the same one needs force.
    if (!force && lastRequest_ == request) return;
    lastRequest_ = request;
    task_.cancel();
    // The root id has meaning only in the tree the request was made from, so a request paired with
    // another tree is turned away before any node is read.
    if (!store || !request.store.refersTo(store) || request.root < 0) {
        files_.clear();
        // Nothing replaces a computation dropped here, so it must not leave the list loading for ever.
        loading_ = false;
        changed();
        return;
    }
    // The old list stays in files_ meanwhile, so contentState keeps answering list during a reload
    // and shows loading only when there was nothing to show.
    loading_ = true;
    failure_.reset();
    changed();

    LargeFileFilter filter;
    filter.minimumBytes = request.minimum;
    // Clamped before narrowing to int, so a huge stored age cannot wrap into a small or negative
    // one. Zero or less leaves olderThanDays unset by this code, which means any time.
    if (request.age > 0) filter.olderThanDays = static_cast<int>(std::min<std::int64_t>(request.age, INT32_MAX));
    filter.installersAndArchivesOnly = request.installers;
    const auto now = hooks_.now ? hooks_.now() : std::chrono::system_clock::now();
    // The work captures copies only, and its shared_ptr keeps the tree alive even if the session
    // moves on. Members are touched just in the two callbacks, not in the work itself.
    task_.start<std::vector<LargeFileCandidate>>(
        [store, request, filter, now, home](std::stop_token stop) {
            return LargeFileFinder::find(*store, request.root, request.mode, filter, listLimit, now, home, stop);
        },
        [this](std::vector<LargeFileCandidate> files) {
            files_ = std::move(files);
            std::set<NodeID> listed;
            for (const auto& file : files_) listed.insert(file.id);
            // Ticks survive a reload only for files still listed: with 3 and 7 ticked, a new list
            // of 7 and 9 leaves 7. Otherwise a file no longer on screen would still count as
            // selected.
            std::erase_if(selected_, [&](NodeID id) { return listed.count(id) == 0; });
            loading_ = false;
            changed();
        },
        [this](std::exception_ptr error) {
            failure_ = "The file list couldn’t be built: " + failureText(error);
            loading_ = false;
            changed();
        });
}

void LargeFilesController::stop() {
    // A dropped computation leaves `loading` to the one that replaces it; nothing replaces it here.
    task_.cancel();
    // Without this, coming back with the same request would be taken for a repeat and load would
    // return at once.
    lastRequest_.reset();
    loading_ = false;
}

LargeFilesController::ContentState LargeFilesController::contentState() const {
    // The order decides what wins: loading only over an empty list, and a failure over files kept
    // from an earlier load, so the message is not hidden behind them.
    if (loading_ && files_.empty()) return ContentState::loading;
    if (failure_) return ContentState::failure;
    if (files_.empty()) return ContentState::empty;
    return ContentState::list;
}

void LargeFilesController::setSelected(NodeID id, bool on) {
    if (on)
        selected_.insert(id);
    else
        selected_.erase(id);
    changed();
}

void LargeFilesController::toggleSelection(NodeID id) { setSelected(id, !isSelected(id)); }

void LargeFilesController::clearSelection() {
    selected_.clear();
    changed();
}

void LargeFilesController::deleteFiles(const std::vector<LargeFileCandidate>& files, std::function<void()> done) {
    if (!cleanup_) return;
    // The guarded part clears the ticks only while the controller lives; done is owned by the
    // callback itself and so does not depend on it. It must hold a function, since calling an
    // empty one throws.
    cleanup_->clean(
        cleanupRequests(files), std::nullopt,
        [clear = lifetime_.guard([this] { clearSelection(); }), done = std::move(done)](const CleanupOutcome&) mutable {
            clear();
            done();
        });
}

void LargeFilesController::scanningChanged(bool isScanning) {
    // Only the start of a scan clears the ticks; its end changes nothing here.
    if (isScanning) clearSelection();
}

std::vector<LargeFileCandidate> LargeFilesController::selectedCandidates() const {
    // Walks files_ and not the set of ids, so the result has the order of the list on screen.
    std::vector<LargeFileCandidate> chosen;
    for (const auto& file : files_)
        if (isSelected(file.id)) chosen.push_back(file);
    return chosen;
}

namespace {

std::int64_t totalBytes(const std::vector<LargeFileCandidate>& files) {
    std::int64_t sum = 0;
    for (const auto& file : files) sum = SaturatingMath::addBytes(sum, file.bytes);
    return sum;
}

}  // namespace

std::string LargeFilesController::summaryText() const {
    return groupedNumber(selected_.size()) + " of " + groupedNumber(files_.size()) + " selected · " +
           ExploreText::bytes(totalBytes(selectedCandidates()));
}

std::string LargeFilesController::deleteTitle() const {
    if (selected_.empty()) return "Delete permanently…";
    return "Delete " + groupedNumber(selected_.size()) + " permanently…";
}

std::string LargeFilesController::dialogTitle(const std::vector<LargeFileCandidate>& files) {
    return "Permanently delete " + groupedNumber(files.size()) + (files.size() == 1 ? " file?" : " files?");
}

std::string LargeFilesController::dialogSummary(const std::vector<LargeFileCandidate>& files) {
    return groupedNumber(files.size()) + " selected · " + ExploreText::bytes(totalBytes(files));
}

// Identity and size come from the list entry and are not read again, so each request describes the
// file as it was when listed.
std::vector<CleanupRequest> LargeFilesController::cleanupRequests(const std::vector<LargeFileCandidate>& files) {
    std::vector<CleanupRequest> requests;
    for (const auto& file : files) {
        CleanupRequest request;
        request.url = file.url;
        request.expected = file.identity;
        request.reason = std::string(deletionReason);
        // The size the list showed: what the result notice and the cleanup log report as freed.
        request.bytes = file.bytes;
        requests.push_back(std::move(request));
    }
    return requests;
}

std::optional<std::string> LargeFilesController::badge(const LargeFileCandidate& file) {
    if (!file.isInstallerOrArchive) return std::nullopt;
    std::string extension = file.url.pathExtension();
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compares the whole lowercased extension: "DMG" becomes "dmg" and gives "Installer", while a
    // flagged file ending in "zip" matches none and gives "Archive".
    for (std::string_view installer : {"dmg", "pkg", "mpkg", "iso", "xip"})
        if (extension == installer) return "Installer";
    return "Archive";
}

bool LargeFilesController::exportList(const FileURL& destination) {
    try {
        // The list names the user's files: only the user may read it.
        writeFileAtomically(destination, LargeFileFinder::csv(files_), 0600);
        return true;
    } catch (const std::exception& error) {
        // Shares failure_ with load, so contentState turns to failure although files_ is
        // untouched; the next load that starts a computation resets it.
        failure_ = std::string("The list couldn’t be saved: ") + error.what();
        changed();
        return false;
    }
}

// Adding one gives a new value each time, even when the state set is the same as before.
void LargeFilesController::changed() { revision = revision.get() + 1; }

}  // namespace sorvel
