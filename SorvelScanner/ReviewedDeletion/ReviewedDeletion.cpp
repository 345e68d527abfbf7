#include "ReviewedDeletion.h"

#include "SorvelScanner/Policy/DescendantShortcut.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "WalkSupport.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace sorvel::ReviewedDeletion {

namespace {

const char* const changedAfterReview =
    "Files changed after review. Review this location again; other selected locations can continue.";

class CheckWalk {
public:
    CheckWalk(const ReviewedItem& item, const FilePolicy& policy, bool verifyWritable, CleanupWork* work,
              std::stop_token stop)
        : item_(item), policy_(policy), verifyWritable_(verifyWritable), work_(work), stop_(std::move(stop)) {
        const FileIdentity& root = item.inventory().at("");
        root_.device = root.device;
        shortcut_ = policy.descendantShortcut(item.url());
        ownerAccess_ = policy.applicationBundleRoot ? policy.protectedBundleAccess : policy.systemJunkAccess;
    }

    void entry(int folder, const std::string& name, const std::string& key, const FileURL* folderURL,
               bool folderWritable) {
        if (work_) work_->checkCancellation(stop_);
        checkCancellation(stop_);

        const auto found = item_.inventory().find(key);
        if (found == item_.inventory().end()) throw ReviewFailure("Incomplete reviewed manifest.");
        const FileIdentity& reviewed = found->second;

        const auto record = Statx::at(folder, name);
        if (!record || !matches(FileIdentity::fromStatx(*record), reviewed) || reviewed.device != root_.device)
            throw ReviewFailure(changedAfterReview);
        if (key.empty()) root_.mountID = record->mountID;
        if (WalkSupport::isNestedMount(*record, root_, key.empty())) throw ReviewFailure(changedAfterReview);

        auto entryURL = [&] { return folderURL ? folderURL->appending(name, reviewed.isDirectory()) : item_.url(); };
        if (!key.empty() && shortcut_)
            shortcut_->check(name, reviewed, entryURL);
        else
            policy_.validate(entryURL(), reviewed);

        if (ownerAccess_ && folderWritable && reviewed.owner != ownerAccess_->user)
            throw ReviewFailure("A protected file sits in a folder you can change.");

        ++visited_;
        if (work_) work_->record(false);
        if (!reviewed.isDirectory()) return;

        UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!fd) throw IdentityError::unavailable();
        const auto opened = Statx::of(fd.get());
        if (!opened || FileIdentity::fromStatx(*opened) != reviewed ||
            WalkSupport::isNestedMount(*opened, root_, key.empty()) ||
            (verifyWritable_ && ::faccessat(fd.get(), ".", W_OK | X_OK, 0) != 0))
            throw ReviewFailure("A selected folder changed or is not writable. No files were deleted.");
        const bool childrenWritable =
            ownerAccess_ && ReviewPlan::isWritableDirectory(*opened, fd.get(), groups_, ownerAccess_->user);

        const auto children = item_.childrenByParent().find(key);
        if (children != item_.childrenByParent().end()) {
            const FileURL url = entryURL();
            for (const auto& child : children->second)
                entry(fd.get(), WalkSupport::childName(key, child), child, &url, childrenWritable);
        }

        const auto after = Statx::of(fd.get());
        if (!after || FileIdentity::fromStatx(*after) != reviewed)
            throw ReviewFailure("Folder changed while checking the reviewed files.");
    }

    size_t visited() const { return visited_; }

private:
    const ReviewedItem& item_;
    const FilePolicy& policy_;
    bool verifyWritable_;
    CleanupWork* work_;
    std::stop_token stop_;
    WalkSupport::RootMount root_;
    std::optional<DescendantShortcut> shortcut_;
    std::optional<ProtectedBundleAccess> ownerAccess_;
    ReviewPlan::GroupMembership groups_;
    size_t visited_ = 0;
};

bool validKey(const std::string& key) {
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(key.find('/', start), key.size());
        const std::string_view part(key.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == key.size()) return true;
        start = end + 1;
    }
}

// Type, place and ownership: what a folder keeps while it empties (size, links and times change).
bool sameFolder(const FileIdentity& present, const FileIdentity& reviewed) {
    return present.device == reviewed.device && present.inode == reviewed.inode && present.mode == reviewed.mode &&
           present.owner == reviewed.owner && present.flags == reviewed.flags;
}

}  // namespace

void validate(const ReviewedItem& item, const FilePolicy& policy, bool verifyWritable, CleanupWork* work,
              std::stop_token stop) {
    if (work) {
        work->phase(CleanupWork::Snapshot::Phase::checking, item.url().lastPathComponent());
        work->checkCancellation(stop);
    }
    policy.validateApplicationBundle();
    const char* const volumeText = "The reviewed volume is unavailable or changed. Review this location again.";
    if (ReviewPlan::volumeID(item.url()) != item.volumeID()) throw ReviewFailure(volumeText);
    if (!item.inventory().contains("")) throw ReviewFailure(volumeText);
    for (const auto& [key, identity] : item.inventory())
        if (!key.empty() && !validKey(key)) throw ReviewFailure("Invalid reviewed path.");
    for (const auto& [keeper, identity] : policy.keepers())
        if (FileIdentity::read(FileURL(keeper)) != identity)
            throw ReviewFailure("A duplicate keeper changed. Analyze again.");

    CheckWalk walk(item, policy, verifyWritable, work, std::move(stop));
    FileIdentity::withParent(item.url(), [&](int parent, const std::string& name) {
        if (verifyWritable && ::faccessat(parent, ".", W_OK | X_OK, 0) != 0)
            throw ReviewFailure("The parent folder is not writable.");
        walk.entry(parent, name, "", nullptr, false);
    });
    if (walk.visited() != item.inventory().size()) throw ReviewFailure("Incomplete reviewed manifest.");
}

void checkWritableFolders(const ReviewedItem& item) {
    for (const auto& [key, identity] : item.inventory()) {
        if (!identity.isDirectory()) continue;
        const FileURL url = key.empty() ? item.url() : item.url().appending(key, true);
        FileIdentity::withParent(url, [](int parent, const std::string& name) {
            UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
            if (!fd) throw IdentityError::unavailable();
            if (::faccessat(fd.get(), ".", W_OK | X_OK, 0) != 0)
                throw ReviewFailure("A selected folder is not writable. No files were deleted.");
        });
    }
}

bool matches(const FileIdentity& present, const FileIdentity& reviewed) {
    if (present == reviewed) return true;
    if (!reviewed.isRegular() || reviewed.links <= 1 || present.links < 1 || present.links >= reviewed.links)
        return false;
    // Removing a name moves the change time forward, never back.
    if (std::pair(present.changedSeconds, present.changedNanoseconds) <
        std::pair(reviewed.changedSeconds, reviewed.changedNanoseconds))
        return false;
    FileIdentity adjusted = present;
    adjusted.links = reviewed.links;
    adjusted.changedSeconds = reviewed.changedSeconds;
    adjusted.changedNanoseconds = reviewed.changedNanoseconds;
    return adjusted == reviewed;
}

Removal::Removal(const ReviewedItem& item, CleanupWork* work, StepHook hook, std::stop_token stop)
    : item_(item), work_(work), hook_(std::move(hook)), stop_(std::move(stop)) {
    if (auto root = item.inventory().find(""); root != item.inventory().end()) rootDevice_ = root->second.device;
}

void Removal::removeEntry(int folder, const std::string& name, const std::string& key) {
    if (hook_) hook_(Step::beforeEntry, key);
    checkCancellation(stop_);
    if (work_) work_->checkCancellation(stop_);

    const auto found = item_.inventory().find(key);
    if (found == item_.inventory().end()) throw ReviewFailure("Unreviewed entry; deletion stopped.");
    const FileIdentity& reviewed = found->second;

    const auto record = Statx::at(folder, name);
    if (!record || !matches(FileIdentity::fromStatx(*record), reviewed))
        throw ReviewFailure("Files changed; deletion stopped.");
    const WalkSupport::RootMount root{rootDevice_, key.empty() ? record->mountID : rootMountID_};
    if (key.empty()) rootMountID_ = record->mountID;
    if (WalkSupport::isNestedMount(*record, root, key.empty())) throw ReviewFailure("Files changed; deletion stopped.");

    if (reviewed.isDirectory()) {
        UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!fd) throw IdentityError::unavailable();
        const auto opened = Statx::of(fd.get());
        if (!opened || FileIdentity::fromStatx(*opened) != reviewed ||
            WalkSupport::isNestedMount(*opened, root, key.empty()))
            throw IdentityError::unavailable();
        if (hook_) hook_(Step::folderOpened, key);

        if (const auto children = item_.childrenByParent().find(key); children != item_.childrenByParent().end())
            for (const auto& child : children->second) removeEntry(fd.get(), WalkSupport::childName(key, child), child);

        if (work_) work_->checkCancellation(stop_);
        if (hook_) hook_(Step::beforeFolderRemoval, key);
        const auto again = Statx::at(folder, name);
        if (!again || !sameFolder(FileIdentity::fromStatx(*again), reviewed) ||
            WalkSupport::isNestedMount(*again, root, key.empty()))
            throw ReviewFailure("Folder changed; deletion stopped.");
        if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
            if (errno == EPERM || errno == EACCES) permissionDenied_ = true;
            throw ReviewFailure("Folder could not be removed; it may have changed or become inaccessible.");
        }
    } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
        if (errno == EPERM || errno == EACCES) permissionDenied_ = true;
        throw ReviewFailure("File could not be deleted with the current permissions.");
    }
    removedAny_ = true;
    if (work_) work_->record(true);
}

void remove(const ReviewedItem& item, const FilePolicy& policy, CleanupWork* work,
            const std::function<void()>& authorization, const StepHook& hook, std::stop_token stop) {
    if (authorization) authorization();
    validate(item, policy, true, work, stop);
    if (authorization) authorization();
    if (work) work->phase(CleanupWork::Snapshot::Phase::deleting, item.url().lastPathComponent());
    if (hook) hook(Step::validated, "");

    Removal removal(item, work, hook, stop);
    try {
        FileIdentity::withParent(item.url(),
                                 [&](int parent, const std::string& name) { removal.removeEntry(parent, name, ""); });
    } catch (const std::exception& error) {
        const char* prefix = removal.removedAny()
                                 ? "Some contents were permanently deleted before the operation stopped. "
                                 : "No deletion was confirmed. ";
        throw DeletionFailure(removal.removedAny(), prefix + std::string(error.what()), removal.permissionDenied());
    }
}

}  // namespace sorvel::ReviewedDeletion
