#include "ReviewPlan.h"

#include "ReviewedDeletion.h"
#include "SorvelScanner/Policy/DescendantShortcut.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "WalkSupport.h"
#include "model/IdentityError.h"
#include "model/NodeStore.h"
#include "platform/CancellationError.h"
#include "platform/DirectoryStream.h"
#include "platform/FolderTrail.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvel::ReviewPlan {

namespace {

class CaptureWalk {
public:
    CaptureWalk(const FileURL& item, const FilePolicy& policy, bool verifyWritable, CleanupWork* work,
                std::stop_token stop, ReviewInventory& manifest)
        : item_(item),
          policy_(policy),
          verifyWritable_(verifyWritable),
          work_(work),
          stop_(std::move(stop)),
          manifest_(manifest) {
        (void)FileIdentity::read(item);  // an item that cannot be reached fails here, before any policy work
        shortcut_ = policy.descendantShortcut(item);
        if (policy.applicationBundleRoot)
            ownerAccess_ = policy.protectedBundleAccess;
        else if (policy.systemJunkRoot)
            ownerAccess_ = policy.systemJunkAccess;
    }

    // A stack of its own and a bounded trail of open folders instead of recursion: a chain of any depth is walked
    // without exhausting the thread's stack or the descriptor table.
    void run(int parent, const std::string& name) {
        entry(parent, name, std::string(), false);
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next < level.names.size()) {
                const std::string& childName = level.names[level.next++];
                entry(trail_.innermost(), childName, WalkSupport::childKey(*level.key, childName),
                      level.childrenWritable);
                continue;
            }
            const auto listed = Statx::of(trail_.innermost());
            if (!listed || FileIdentity::fromStatx(*listed) != level.identity)
                throw ReviewFailure("Folder contents changed during validation.");
            levels_.pop_back();
            if (!trail_.leave()) throw ReviewFailure("Folder contents changed during validation.");
        }
    }

private:
    // A folder being listed: its key (held by the manifest), identity, names and the next one to visit.
    struct Level {
        const std::string* key = nullptr;
        FileIdentity identity;
        bool childrenWritable = false;
        std::vector<std::string> names;
        size_t next = 0;
    };

    // Checks and records one entry; a folder is opened, listed and becomes the innermost level.
    void entry(int folder, const std::string& name, std::string key, bool folderWritable) {
        checkCancellation(stop_);
        if (work_) work_->checkCancellation(stop_);

        const auto record = Statx::at(folder, name);
        if (!record) throw IdentityError::unavailable();
        const FileIdentity identity = FileIdentity::fromStatx(*record);
        if (key.empty()) root_ = {record->device, record->mountID};
        auto entryURL = [&] { return key.empty() ? item_ : item_.appending(key, identity.isDirectory()); };

        if (!key.empty() && shortcut_)
            shortcut_->check(name, identity, entryURL);
        else
            policy_.validate(entryURL(), identity);

        if (WalkSupport::isNestedMount(*record, root_, key.empty()))
            throw ReviewFailure("A nested mount must be reviewed separately.");
        if (ownerAccess_ && folderWritable && identity.owner != ownerAccess_->user)
            throw ReviewFailure("A protected file sits in a folder you can change, so Sorvel won't remove it with "
                                "administrator rights.");

        // Where keys come in order (down a chain) each goes in at the map's end without a search.
        const auto stored = manifest_.insert_or_assign(manifest_.end(), std::move(key), identity);
        if (work_) work_->record(false);
        if (!identity.isDirectory()) return;

        UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!fd) throw IdentityError::unavailable();
        const int descriptor = fd.get();

        const auto opened = Statx::of(descriptor);
        if (!opened || FileIdentity::fromStatx(*opened) != identity)
            throw ReviewFailure("Folder changed during validation.");
        if (verifyWritable_ && ::faccessat(descriptor, ".", W_OK | X_OK, 0) != 0)
            throw ReviewFailure("A selected folder is not writable. No files were deleted.");
        const bool childrenWritable =
            ownerAccess_ && isWritableDirectory(*opened, descriptor, groups_, ownerAccess_->user);

        DirectoryNames listing = listDirectory(descriptor);
        if (!listing.complete()) throw IdentityError::unavailable();
        levels_.push_back(Level{&stored->first, identity, childrenWritable, std::move(listing.names)});
        trail_.enter(std::move(fd));
    }

    const FileURL& item_;
    const FilePolicy& policy_;
    bool verifyWritable_;
    CleanupWork* work_;
    std::stop_token stop_;
    ReviewInventory& manifest_;
    WalkSupport::RootMount root_;
    std::optional<DescendantShortcut> shortcut_;
    std::optional<ProtectedBundleAccess> ownerAccess_;
    GroupMembership groups_;
    std::vector<Level> levels_;  // the folders being listed, outermost first
    FolderTrail trail_;  // their descriptors
};

// A folder's group counts for the user when they belong to it; unanswerable lookups count as membership.
bool isMember(uint32_t user, uint32_t group) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return true;
    if (found->pw_gid == group) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    for (int attempt = 0; attempt < 4; ++attempt) {
        int capacity = count;
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &capacity) >= 0) {
            groups.resize(static_cast<size_t>(capacity));
            return std::find(groups.begin(), groups.end(), group) != groups.end();
        }
        count = std::max(capacity, count * 2);
        groups.resize(static_cast<size_t>(count));
    }
    return true;
}

// POSIX access ACLs as the kernel stores them: a 4-byte version, then 8-byte entries (tag, permissions, id).
// Named user and group entries grant rights beyond the mode; an unreadable list counts as granting them.
bool hasGrantingACL(int descriptor) {
    constexpr uint16_t namedUser = 0x02, userObject = 0x01, groupObject = 0x04, namedGroup = 0x08, mask = 0x10,
                       other = 0x20;
    unsigned char buffer[4096];
    const ssize_t size = ::fgetxattr(descriptor, "system.posix_acl_access", buffer, sizeof buffer);
    if (size < 0) return errno != ENODATA && errno != ENOTSUP;
    if (size < 4 || (size - 4) % 8 != 0) return true;
    for (ssize_t offset = 4; offset < size; offset += 8) {
        uint16_t tag = 0;
        std::memcpy(&tag, buffer + offset, sizeof tag);
        if (tag == namedUser || tag == namedGroup) return true;
        if (tag != userObject && tag != groupObject && tag != mask && tag != other) return true;
    }
    return false;
}

void requireVolume(const ReviewedItem& item, const char* text) {
    if (volumeID(item.url()) != item.volumeID()) throw ReviewFailure(text);
}

void requireWritableParent(const FileURL& url) {
    const FileURL parent = url.deletingLastPathComponent();
    if (::access(parent.path.c_str(), W_OK | X_OK) != 0) throw ReviewFailure("The parent folder is not writable.");
}

size_t characterCount(std::string_view text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

ReviewedItem capture(const FileURL& url, const FileIdentity& expected, const std::string& reason,
                     const FilePolicy& policy, bool verifyWritable, CleanupWork* work, std::stop_token stop,
                     const std::function<void()>& afterFirstRead) {
    if (FileIdentity::read(url) != expected)
        throw ReviewFailure("The item changed since the scan. Rescan before reviewing it.");
    if (afterFirstRead) afterFirstRead();
    std::string volume = volumeID(url);
    ReviewInventory manifest = inventory(url, policy, verifyWritable, work, std::move(stop));
    auto root = manifest.find("");
    if (root == manifest.end() || root->second != expected) throw ReviewFailure("The item changed during review.");
    return ReviewedItem(url, reason, std::move(volume), std::move(manifest));
}

ReviewInventory inventory(const FileURL& url, const FilePolicy& policy, bool verifyWritable, CleanupWork* work,
                          std::stop_token stop) {
    policy.validateApplicationBundle();
    ReviewInventory manifest;
    CaptureWalk walk(url, policy, verifyWritable, work, std::move(stop), manifest);
    FileIdentity::withParent(url, [&](int parent, const std::string& name) { walk.run(parent, name); });
    return manifest;
}

namespace {

// The order of two sibling names as their keys, and their subtrees' keys, sort: each name as if followed by "/".
bool beforeAsKey(std::string_view a, std::string_view b) {
    const size_t shared = std::min(a.size(), b.size());
    if (const int order = a.substr(0, shared).compare(b.substr(0, shared)); order != 0) return order < 0;
    if (a.size() == b.size()) return false;
    return a.size() < b.size() ? '/' < static_cast<unsigned char>(b[shared])
                               : static_cast<unsigned char>(a[shared]) < '/';
}

}  // namespace

void storeInventory(NodeID node, std::string path, const NodeStore& store, ReviewInventory& into,
                    std::stop_token stop) {
    // A stack of its own instead of recursion: a chain of any depth is walked without exhausting the thread's stack.
    // Children are taken in the order of their keys, so that almost every key is the largest yet and goes in at
    // the map's end without a search; a key that is not still goes where it belongs.
    std::vector<std::pair<NodeID, std::string>> waiting;
    waiting.emplace_back(node, std::move(path));
    std::vector<std::pair<std::string_view, NodeID>> children;  // reused from one folder to the next
    while (!waiting.empty()) {
        auto [current, key] = std::move(waiting.back());
        waiting.pop_back();
        checkCancellation(stop);
        const auto identity = store.identity(current);
        if (!identity || store.flags(current).contains(FileFlags::unreadable))
            throw ReviewFailure("Incomplete scan. Review this location again.");
        // The key moves into the map, whose keys stay put: the children's keys are made from it there.
        const std::string& stored = into.insert_or_assign(into.end(), std::move(key), *identity)->first;
        children.clear();
        store.forEachChild(current, [&](NodeID child) { children.emplace_back(store.nameBytes(child), child); });
        std::sort(children.begin(), children.end(),
                  [](const auto& a, const auto& b) { return beforeAsKey(b.first, a.first); });
        for (const auto& [name, child] : children) waiting.emplace_back(child, WalkSupport::childKey(stored, name));
    }
}

std::string volumeID(const FileURL& url) {
    std::optional<std::string> volume;
    if (url.path == "/")
        volume = VolumeIdentity::of(AT_FDCWD, "/");
    else
        volume = FileIdentity::withParent(url, [](int parent, const std::string& name) {
            if (!Statx::at(parent, name)) throw IdentityError::unavailable();
            return VolumeIdentity::of(parent, name);
        });
    if (!volume || volume->empty()) throw ReviewFailure("Volume identity is unavailable.");
    return *volume;
}

void revalidate(const ReviewedItem& item, const FilePolicy& policy, bool verifyWritable) {
    requireVolume(item, "The original volume is disconnected or has been replaced.");
    const std::string itemPath = item.url().path;
    for (const auto& [keeper, identity] : policy.keepers()) {
        if (FileIdentity::read(FileURL(keeper)) != identity)
            throw ReviewFailure("A duplicate keeper changed. Run duplicate analysis again.");
        if (FilePolicy::contains(itemPath, keeper))
            throw ReviewFailure("This selection contains a required duplicate keeper.");
    }
    const auto root = item.inventory().find("");
    if (root == item.inventory().end() || !ReviewedDeletion::matches(FileIdentity::read(item.url()), root->second))
        throw ReviewFailure("Files changed after review. No action was taken; rescan and review again.");
    policy.validate(item.url(), root->second);

    std::vector<std::string> places = policy.exclusions();
    for (auto& inspected : policy.inspectionRoots(item.url())) places.push_back(std::move(inspected));
    for (const auto& place : places)
        if (FilePolicy::contains(itemPath, place))
            throw ReviewFailure("Part of this location is now excluded or inspection-only. No action was taken.");
    if (verifyWritable) requireWritableParent(item.url());
}

void validate(const ReviewedItem& item, const FilePolicy& policy, bool verifyWritable, CleanupWork* work,
              std::stop_token stop) {
    requireVolume(item, "The original volume is disconnected or has been replaced.");
    for (const auto& [keeper, identity] : policy.keepers())
        if (FileIdentity::read(FileURL(keeper)) != identity)
            throw ReviewFailure("A duplicate keeper changed. Run duplicate analysis again.");
    if (inventory(item.url(), policy, verifyWritable, work, std::move(stop)) != item.inventory())
        throw ReviewFailure("Files changed after review. No action was taken; rescan and review again.");
    if (verifyWritable) requireWritableParent(item.url());
}

std::vector<ReviewedItem> collapsed(const std::vector<ReviewedItem>& items) {
    std::vector<const ReviewedItem*> sorted;
    for (const auto& item : items) sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ReviewedItem* a, const ReviewedItem* b) {
        return characterCount(a->url().path) < characterCount(b->url().path);
    });
    std::vector<ReviewedItem> kept;
    for (const ReviewedItem* item : sorted) {
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](const ReviewedItem& other) {
            return FilePolicy::contains(other.url().path, item->url().path);
        });
        if (!covered) kept.push_back(*item);
    }
    return kept;
}

std::vector<ReviewedItem> excludingKeeperConflicts(const std::vector<ReviewedItem>& items,
                                                   const FilePolicy::Keepers& keepers) {
    std::vector<ReviewedItem> kept;
    for (const auto& item : items) {
        const bool conflict = std::any_of(keepers.begin(), keepers.end(), [&](const auto& keeper) {
            return FilePolicy::contains(item.url().path, keeper.first);
        });
        if (!conflict) kept.push_back(item);
    }
    return kept;
}

bool isWritableDirectory(const StatxRecord& status, int descriptor, GroupMembership& groupMembership, uint32_t user) {
    if (status.uid == user) return true;
    if (status.mode & S_IWOTH) return true;
    if (status.mode & S_IWGRP) {
        auto it = groupMembership.find(status.gid);
        if (it == groupMembership.end()) it = groupMembership.emplace(status.gid, isMember(user, status.gid)).first;
        if (it->second) return true;
    }
    return hasGrantingACL(descriptor);
}

}  // namespace sorvel::ReviewPlan
