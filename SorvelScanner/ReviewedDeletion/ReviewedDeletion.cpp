#include "ReviewedDeletion.h"

#include "SorvelScanner/Policy/DescendantShortcut.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "WalkSupport.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/FolderTrail.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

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

    // A stack of its own and a bounded trail of open folders instead of recursion: a chain of any depth is checked
    // without exhausting the thread's stack or the descriptor table.
    void run(int parent, const std::string& name) {
        static const std::string top;
        entry(parent, name, top, false);
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.children && level.next < level.children->size()) {
                const std::string& child = (*level.children)[level.next++];
                entry(trail_.innermost(), WalkSupport::childName(*level.key, child), child, level.childrenWritable);
                continue;
            }
            const auto after = Statx::of(trail_.innermost());
            if (!after || FileIdentity::fromStatx(*after) != *level.reviewed)
                throw ReviewFailure("Folder changed while checking the reviewed files.");
            levels_.pop_back();
            if (!trail_.leave()) throw ReviewFailure("Folder changed while checking the reviewed files.");
        }
    }

    size_t visited() const { return visited_; }

private:
    // A folder being checked: its key and reviewed identity (held by the manifest) and its reviewed children.
    struct Level {
        const std::string* key = nullptr;
        const FileIdentity* reviewed = nullptr;
        bool childrenWritable = false;
        const std::vector<std::string>* children = nullptr;
        size_t next = 0;
    };

    // Checks one entry; a folder is opened and becomes the innermost level.
    void entry(int folder, const std::string& name, const std::string& key, bool folderWritable) {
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

        auto entryURL = [&] { return key.empty() ? item_.url() : item_.url().appending(key, reviewed.isDirectory()); };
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
        levels_.push_back(Level{&found->first, &reviewed, childrenWritable,
                                children != item_.childrenByParent().end() ? &children->second : nullptr});
        trail_.enter(std::move(fd));
    }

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
    std::vector<Level> levels_;  // the folders being checked, outermost first
    FolderTrail trail_;  // their descriptors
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
        walk.run(parent, name);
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
    // A stack of its own and a bounded trail of open folders instead of recursion: a chain of any depth is removed
    // without exhausting the thread's stack or the descriptor table.
    struct Level {
        std::string name;
        const std::string* key = nullptr;  // held by the manifest, as is everything below
        const FileIdentity* reviewed = nullptr;
        const std::vector<std::string>* children = nullptr;
        size_t next = 0;
    };
    std::vector<Level> levels;  // the folders being emptied, outermost first
    FolderTrail trail;  // their descriptors
    auto holder = [&] { return trail.empty() ? folder : trail.innermost(); };

    // Removes a file or link, or opens a folder as the innermost level.
    auto visit = [&](const std::string& entryName, const std::string& entryKey) {
        if (hook_) hook_(Step::beforeEntry, entryKey);
        checkCancellation(stop_);
        if (work_) work_->checkCancellation(stop_);

        const auto found = item_.inventory().find(entryKey);
        if (found == item_.inventory().end()) throw ReviewFailure("Unreviewed entry; deletion stopped.");
        const FileIdentity& reviewed = found->second;

        const int in = holder();
        const auto record = Statx::at(in, entryName);
        if (!record || !matches(FileIdentity::fromStatx(*record), reviewed))
            throw ReviewFailure("Files changed; deletion stopped.");
        if (entryKey.empty()) rootMountID_ = record->mountID;
        const WalkSupport::RootMount root{rootDevice_, rootMountID_};
        if (WalkSupport::isNestedMount(*record, root, entryKey.empty()))
            throw ReviewFailure("Files changed; deletion stopped.");

        if (reviewed.isDirectory()) {
            UniqueFd fd(::openat(in, entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
            if (!fd) throw IdentityError::unavailable();
            const auto opened = Statx::of(fd.get());
            if (!opened || FileIdentity::fromStatx(*opened) != reviewed ||
                WalkSupport::isNestedMount(*opened, root, entryKey.empty()))
                throw IdentityError::unavailable();
            if (hook_) hook_(Step::folderOpened, entryKey);
            const auto children = item_.childrenByParent().find(entryKey);
            levels.push_back(Level{entryName, &found->first, &reviewed,
                                   children != item_.childrenByParent().end() ? &children->second : nullptr});
            trail.enter(std::move(fd));
            return;
        }
        if (::unlinkat(in, entryName.c_str(), 0) != 0) {
            if (errno == EPERM || errno == EACCES) permissionDenied_ = true;
            throw ReviewFailure("File could not be deleted with the current permissions.");
        }
        removedAny_ = true;
        if (work_) work_->record(true);
    };

    visit(name, key);
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.children && level.next < level.children->size()) {
            const std::string& child = (*level.children)[level.next++];
            visit(WalkSupport::childName(*level.key, child), child);
            continue;
        }
        const Level done = std::move(level);
        levels.pop_back();
        if (work_) work_->checkCancellation(stop_);
        if (hook_) hook_(Step::beforeFolderRemoval, *done.key);
        if (!trail.leave()) throw ReviewFailure("Folder changed; deletion stopped.");
        const int in = holder();
        const WalkSupport::RootMount root{rootDevice_, rootMountID_};
        const auto again = Statx::at(in, done.name);
        if (!again || !sameFolder(FileIdentity::fromStatx(*again), *done.reviewed) ||
            WalkSupport::isNestedMount(*again, root, done.key->empty()))
            throw ReviewFailure("Folder changed; deletion stopped.");
        if (::unlinkat(in, done.name.c_str(), AT_REMOVEDIR) != 0) {
            if (errno == EPERM || errno == EACCES) permissionDenied_ = true;
            throw ReviewFailure("Folder could not be removed; it may have changed or become inaccessible.");
        }
        removedAny_ = true;
        if (work_) work_->record(true);
    }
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
