/*
 * Gathers the locations a junk scan will measure and notes what became of the places it looked at.
 * A folder is listed by discoveryChildren, which screens its entries for exclusion, kind and
 * mounts and writes the outcomes to coverage_. Chosen locations go through insertDiscoveredTarget,
 * which keeps one target per normalized path and merges the owners of repeats. Beside that table,
 * pathOrder_ holds views and pointers into it, which the sorted results are made from. Long
 * listings have their status reads shared among workers, but coverage and targets are written by
 * the calling thread alone.
 */
#include "DiscoveryRun.h"

#include "DiscoveryOwners.h"

#include "ParallelChunks.h"

#include "platform/PathComponents.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "model/ParentFolderCache.h"
#include "platform/CancellationError.h"
#include "platform/Statx.h"
#include "platform/UnicodeText.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace sorvel {

namespace {

constexpr const char* excludedText = "Excluded cleanup discovery location.";
constexpr const char* unreadableText = "Location unavailable or an ancestor cannot be opened without following links.";
constexpr const char* notFollowedText = "Linked, special or cloud-placeholder location was not followed.";
constexpr const char* nestedVolumeText = "Nested volume requires a separately selected scope.";
constexpr const char* enumeratedText =
    "Cleanup locations enumerated; their contents require separate measurement and validation.";
constexpr const char* changedText =
    "Directory metadata changed during discovery. Successfully enumerated locations were retained and require "
    "separate measurement and validation.";
// Listings this long have their entries' status reads shared with the pool's workers, this many entries a job.
constexpr size_t readAheadMinimum = 256;
constexpr size_t readAheadChunk = 128;

constexpr const char* unstableText = "Directory could not be enumerated with a stable, no-follow observation.";

// The no-follow status of `url`, which carries what identities leave out: whether it is a mount's root, and its
// mount id. Nothing when it cannot be read.
std::optional<StatxRecord> mountStatus(const FileURL& url, ParentFolderCache* folders) {
    try {
        // The root has no parent folder to be looked up in, so it is read by its own path.
        if (url.path == "/") return Statx::at(AT_FDCWD, "/");
        const auto status = [](int parent, const std::string& name) { return Statx::at(parent, name); };
        return folders ? folders->withParent(url, status) : FileIdentity::withParent(url, status);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Links, devices, sockets and the like are refused, and so is a file or folder that carries the
// dataless flag.
bool isPlainKind(const FileIdentity& identity) {
    return (identity.isDirectory() || identity.isRegular()) && (identity.flags & FileIdentity::datalessFlag) == 0;
}

}  // namespace

// The one form in which paths are compared here: exclusions, the target table and isWithinAny must
// go through the same steps, or two spellings of one location would count as two.
std::string JunkDiscoveryPaths::key(const FileURL& url) {
    return NormalizedPath::normalize(PathComponents::trimmed(url.path));
}

bool JunkDiscoveryPaths::isWithinAny(const FileURL& url, const std::vector<FileURL>& roots) {
    const std::string key = JunkDiscoveryPaths::key(url);
    for (const FileURL& root : roots) {
        const NormalizedPath normalized(PathComponents::trimmed(root.path));
        // A root counts as within itself, not just what lies below it.
        if (normalized.key() == key || normalized.covers(key)) return true;
    }
    return false;
}

JunkDiscoveryRun::JunkDiscoveryRun(const std::vector<std::string>& exclusions, std::set<std::string> knownBundleIDs,
                                   const std::vector<InstalledApplication>& applications,
                                   std::set<JunkCategory> categories, Progress progress, const JunkScanContext& context)
    : knownBundleIDs_(std::move(knownBundleIDs)),
      applications_(applications),
      categories_(std::move(categories)),
      progress_(std::move(progress)),
      context_(context) {
    for (const std::string& exclusion : exclusions) exclusions_.emplace_back(exclusion);
    // Files the owners under their folded names once, so ownersByName needs a single look-up
    // instead of a pass over the applications. The member is read because the parameter has been
    // moved from.
    for (const std::string& id : knownBundleIDs_) ownersByFoldedName_[UnicodeText::lowercased(id)].push_back(id);
    for (const InstalledApplication& application : applications_) {
        if (!application.bundleID) continue;
        ownersByFoldedName_[UnicodeText::lowercased(application.name)].push_back(*application.bundleID);
        // An application whose name equals its bundle's stem is filed twice under one key;
        // ownersByName returns a set, which drops the repeat.
        ownersByFoldedName_[UnicodeText::lowercased(JunkDiscoveryOwners::bundleFileStem(application.url))].push_back(
            *application.bundleID);
    }
}

// Changes nothing and records nothing, which lets the workers in readAhead call it. The recording
// is left to isExcludedFromDiscovery.
bool JunkDiscoveryRun::excluded(const FileURL& url) const {
    if (exclusions_.empty()) return false;  // no path to put in normal form
    const std::string key = JunkDiscoveryPaths::key(url);
    for (const NormalizedPath& exclusion : exclusions_)
        if (key == exclusion.key() || exclusion.covers(key)) return true;
    return false;
}

// Has a side effect: a true answer also adds a coverage entry, so ask once per location.
bool JunkDiscoveryRun::isExcludedFromDiscovery(const FileURL& url) {
    if (!excluded(url)) return false;
    coverage_.emplace_back(url, CoverageState::excluded, excludedText);
    return true;
}

// Returns an identity only for a plain file or folder that is not excluded. Otherwise the reason
// goes to coverage_, with two silent cases: a location that does not exist when reportMissing is
// false, and one the gate withheld. A read made ahead replaces the read here, but not the
// exclusion and kind checks.
std::optional<FileIdentity> JunkDiscoveryRun::discoveryIdentity(const FileURL& url, bool reportMissing,
                                                                std::optional<StatxRecord>* status,
                                                                const ReadAhead* ahead) {
    context_.checkCancellation();
    if (isExcludedFromDiscovery(url)) return std::nullopt;
    FileIdentity identity;
    std::optional<int> error;
    if (ahead && ahead->made) {
        if (ahead->identity) {
            identity = *ahead->identity;
        } else {
            error = ahead->error;
        }
    } else {
        try {
            // The full status is kept for the caller, which needs it for the mount check and is
            // spared a second read. When there is none, the plain identity read takes over.
            if (status) *status = context_.status(url);
            identity = status && *status ? FileIdentity::fromStatx(**status) : context_.identity(url);
        } catch (const CancellationError&) {
            // Passed on, so that a cancelled scan ends instead of being noted as an unreadable
            // location.
            throw;
        } catch (const ProtectedDataAccessError&) {
            return std::nullopt;  // the gate keeps the skip
        } catch (const std::exception&) {
            error = errno;
        }
    }
    if (error) {
        // An entry may vanish between the listing and this read. That is ordinary and stays silent
        // unless the caller asked about this very location.
        if (reportMissing || *error != ENOENT) coverage_.emplace_back(url, CoverageState::unavailable, unreadableText);
        return std::nullopt;
    }
    if (isPlainKind(identity)) return identity;
    coverage_.emplace_back(url, CoverageState::unsupported, notFollowedText);
    return std::nullopt;
}

// Gives back either nothing, when the caller is to read the entries itself, or one pair per listed
// entry at the same index. The first of a pair is the entry's status; the second is a repeated
// read, made for regular files when again is set.
std::vector<std::pair<JunkDiscoveryRun::ReadAhead, JunkDiscoveryRun::ReadAhead>>
JunkDiscoveryRun::readAhead(const std::vector<FileURL>& listed, bool again,
                            const std::optional<StatxRecord>& folderStatus) const {
    std::vector<std::pair<ReadAhead, ReadAhead>> reads;
    // Below this the workers cost more to wake than the reads they would share; the gate's stand-ins read one
    // way only.
    if (listed.size() < readAheadMinimum || !context_.folders || context_.readIdentity) return reads;
    // Sized before the workers start: each writes the slots of its own range and the vector never
    // grows, so no lock is needed.
    reads.resize(listed.size());
    runInParallelChunks(listed.size(), readAheadChunk, [&](size_t begin, size_t end) {
        // One look at the kept folder a chunk, not one an entry: the entries' reads then share no lock. Every
        // entry lies right in the listed folder, the one the first entry's read goes through.
        context_.folders->withParent(listed[begin], [&](int folder, const std::string& firstName) {
            // The listed folder with its trailing slash: "/h/Caches/a" less the name "a" leaves
            // "/h/Caches/".
            const std::string_view parent =
                std::string_view(listed[begin].path).substr(0, listed[begin].path.size() - firstName.size());
            // A result with made still false is no failure. It tells discoveryIdentity to read the
            // entry itself, with its own checks and recording.
            const auto read = [&](const FileURL& url) {
                ReadAhead made;
                // A protected location's read stays with the scan's own thread, where the gate may have to ask.
                if (context_.stop.stop_requested() || excluded(url) || (context_.gate && context_.gate->kind(url)))
                    return made;
                const std::string_view name = std::string_view(url.path).substr(parent.size());
                // The name is looked up relative to the open folder, so it must be a single
                // component directly inside it.
                if (!url.path.starts_with(parent) || name.empty() || name.find('/') != std::string_view::npos)
                    return made;
                const std::optional<StatxRecord> status = Statx::at(folder, std::string(name), &made.error);
                // Set for a failed read as well, so the stored error is used and the entry is not
                // read a second time.
                made.made = true;
                if (!status) return made;
                made.identity = FileIdentity::fromStatx(*status);
                made.mountInside = folderStatus && status->isMountInside(*folderStatus);
                return made;
            };
            for (size_t i = begin; i < end; ++i) {
                reads[i].first = read(listed[i]);
                if (again && reads[i].first.identity && reads[i].first.identity->isRegular())
                    reads[i].second = read(listed[i]);
            }
        });
    });
    return reads;
}

// Returns the entries worth following. When given, identities and again run parallel to the
// result: the same index means the same entry, and all are empty when the listing fails. The
// folder's identity is read before and after the listing to notice a change in between.
std::vector<FileURL> JunkDiscoveryRun::discoveryChildren(const FileURL& url, bool reportMissing,
                                                         std::vector<FileIdentity>* identities,
                                                         std::vector<ReadAhead>* again) {
    if (identities) identities->clear();
    if (again) again->clear();
    const std::optional<FileIdentity> before = discoveryIdentity(url, reportMissing);
    // A plain file passes the identity check but has no children. It ends here without a coverage
    // entry.
    if (!before || !before->isDirectory()) return {};
    if (progress_) progress_(url.path);
    std::vector<FileURL> kept;
    try {
        std::vector<FileURL> listed =
            ProtectedDataGate::contents(url, context_.gate, context_.stop, [](size_t count, const auto& body) {
                runInParallelChunks(count, readAheadChunk, body);
            });
        kept.reserve(listed.size());
        if (listed.size() >= readAheadMinimum) {
            // Each entry of a long listing may well become a target: the table grows once, not step by step.
            targets_.reserve(targets_.size() + listed.size());
            pathOrder_.reserve(pathOrder_.size() + listed.size());
        }
        if (identities) identities->reserve(listed.size());
        if (again) again->reserve(listed.size());
        const FileIdentity after = context_.identity(url);
        // Another device or inode means the path now leads to a different folder, so the listing
        // cannot be trusted to belong to the one checked. The throw lands in the handler below,
        // which records the location as unavailable.
        if (after.device != before->device || after.inode != before->inode || !after.isDirectory())
            throw IdentityError::unavailable();
        // The folder's own mount is what the entries are measured against; an empty listing has
        // none to compare.
        const std::optional<StatxRecord> folderStatus =
            listed.empty() ? std::nullopt : mountStatus(url, context_.folders);
        const std::vector<std::pair<ReadAhead, ReadAhead>> reads = readAhead(listed, again != nullptr, folderStatus);
        for (size_t i = 0; i < listed.size(); ++i) {
            FileURL& entry = listed[i];
            const ReadAhead* ahead = reads.empty() ? nullptr : &reads[i].first;
            std::optional<StatxRecord> read;  // the status the identity was made from, when the read gave it
            // Passes false for reportMissing, since an entry removed after the listing needs no
            // mention.
            const std::optional<FileIdentity> identity = discoveryIdentity(entry, false, &read, ahead);
            if (!identity) continue;
            // A mounted volume, or a bind mount of this same file system (of a folder or of a single file), is
            // never entered.
            const auto nested = [&] {
                // A separate volume shows by its device number. A bind mount of the same file
                // system keeps that number, which is why the mount status is asked for as well.
                if (identity->device != before->device) return true;
                if (ahead && ahead->made) return ahead->mountInside;  // from the status the identity came from
                const std::optional<StatxRecord> status = read ? read : mountStatus(entry, context_.folders);
                return folderStatus && status && status->isMountInside(*folderStatus);
            };
            if (nested()) {
                coverage_.emplace_back(entry, CoverageState::unsupported, nestedVolumeText);
                continue;
            }
            // The path is moved out of the entry, so this must follow the last use of it above.
            // Whether it is a folder is taken from the identity just read, not from the listing.
            kept.emplace_back(std::move(entry.path), identity->isDirectory());
            if (identities) identities->push_back(*identity);
            // An empty record is added when nothing was read ahead, to keep the indexes in step.
            if (again) again->push_back(reads.empty() ? ReadAhead{} : reads[i].second);
        }
        // Compares the whole identity, unlike the device and inode test above: the same folder
        // with other metadata still yields its children, but counts as partial.
        if (after == *before)
            coverage_.emplace_back(url, CoverageState::measured, enumeratedText);
        else
            coverage_.emplace_back(url, CoverageState::partial, changedText);
        return kept;
    } catch (const CancellationError&) {
        throw;
    } catch (const ProtectedDataAccessError&) {
    } catch (const std::exception&) {
        coverage_.emplace_back(url, CoverageState::unavailable, unstableText);
    }
    // Entries may have been added before the failure. They are dropped to match the empty result,
    // while coverage already recorded for single entries stays.
    if (identities) identities->clear();
    if (again) again->clear();
    return {};
}

// Folds the name and strips ".log" just as the index keys need it: "Foo.LOG" is looked up as
// "foo".
std::set<std::string> JunkDiscoveryRun::ownersByName(const std::string& name) const {
    if (ownersByFoldedName_.empty()) return {};  // nothing to fold the name for
    std::string stem = UnicodeText::lowercased(name);
    if (stem.ends_with(".log")) stem.resize(stem.size() - 4);
    const auto found = ownersByFoldedName_.find(stem);
    if (found == ownersByFoldedName_.end()) return {};
    return {found->second.begin(), found->second.end()};
}

void JunkDiscoveryRun::insertDiscoveredTarget(JunkScanTarget target, const FileIdentity* checked) {
    // Taken before the call below, which moves the target away.
    std::string key = JunkDiscoveryPaths::key(target.url());
    insertDiscoveredTarget(std::move(key), std::move(target), checked);
}

// Adds a target or merges it into the one already held under the same key. The key must be what
// JunkDiscoveryPaths::key gives for the target's path, since holdsTarget searches by that. A
// non-null checked says that the caller has already screened the location; its contents are not
// read.
void JunkDiscoveryRun::insertDiscoveredTarget(std::string key, JunkScanTarget target, const FileIdentity* checked) {
    if (!categories_.contains(target.category())) return;
    if (!checked && !discoveryIdentity(target.url(), false)) return;
    target.developerLocation = false;
    target.atomic = false;
    // One look-up: a target met before is left where it is, and this one is not moved from.
    const auto [recorded, inserted] = targets_.try_emplace(std::pmr::string(key, arena_.get()), std::move(target));
    if (inserted) {
        const std::string& path = recorded->second.url().path;
        const std::string_view stored = recorded->first;
        // An ASCII path is already in composed form, so a key of the same length serves for it
        // without a copy. For other paths the composed text is kept in composedPaths_. Both kinds
        // are held as views, so neither the keys nor those strings may move while pathOrder_
        // refers to them.
        pathOrder_.emplace_back(UnicodeText::isASCII(path) && stored.size() == path.size()
                                    ? stored
                                    : std::string_view(composedPaths_.emplace_back(UnicodeText::nfc(path))),
                                &recorded->second);
        return;
    }
    // The earlier target keeps its path, category and evidence. Owners and processes are united,
    // guidance is taken from the newcomer only where the first has none, and either one can make
    // it a cache domain.
    const JunkScanTarget& first = recorded->second;
    std::set<std::string> owners = first.ownerBundleIDs();
    owners.insert(target.ownerBundleIDs().begin(), target.ownerBundleIDs().end());
    std::set<std::string> processes = first.processes();
    processes.insert(target.processes().begin(), target.processes().end());
    // Differing owner texts are worded anew from the united ids: two installed owners "A" and "B"
    // give "A, B".
    std::string ownerText = first.owner() == target.owner()
                                ? first.owner()
                                : JunkDiscoveryOwners::ownerDescription(owners, first.owner(), applications_);
    JunkScanTarget merged(first.url(), first.category(), std::move(ownerText), std::move(owners), std::move(processes),
                          first.evidence(), first.guidance() ? first.guidance() : target.guidance(),
                          first.cacheDomain() || target.cacheDomain());
    // Assigned last, because first refers to this same object and is read until then. The object
    // keeps its address and its path, so the entry in pathOrder_ remains valid.
    recorded->second = std::move(merged);
}

namespace {

using PathOrder = std::vector<std::pair<std::string_view, JunkScanTarget*>>;

// Paths compared in their composed form, and by their bytes where that is the same.
bool inPathOrder(const PathOrder::value_type& a, const PathOrder::value_type& b) {
    return a.first != b.first ? a.first < b.first : a.second->url().path < b.second->url().path;
}

// The paths lie apart in memory and share a long start: each is first compared by its eight bytes past that start,
// held beside it, and only paths equal there are compared whole.
void sortInPathOrder(PathOrder& order) {
    // Also guards front() below against an empty list.
    if (order.size() < 2) return;
    const std::string_view first = order.front().first;
    // Starts with the whole first path and shrinks to what all the paths have in common.
    size_t shared = first.size();
    for (const auto& [path, target] : order) {
        size_t same = 0;
        const size_t most = std::min(shared, path.size());
        while (same < most && path[same] == first[same]) ++same;
        shared = same;
    }
    struct Keyed {
        std::uint64_t next = 0;  // big-endian, a byte past the end as zero: numbers order as the bytes do
        PathOrder::value_type entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (const auto& entry : order) {
        // With "/h/t10" and "/h/t2" the shared start is "/h/t". The first number begins with the
        // bytes 0x31 0x30, the second with 0x32, so "/h/t10" sorts first. The cast to unsigned
        // char keeps bytes from 0x80 up from being sign-extended, which would spoil the order.
        std::uint64_t next = 0;
        for (size_t at = shared; at < shared + 8; ++at)
            next = (next << 8) | (at < entry.first.size() ? static_cast<unsigned char>(entry.first[at]) : 0u);
        keyed.push_back({next, entry});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Equal numbers do not prove equal paths: they may differ after the eighth byte, or one
        // may end where the other has a zero byte.
        return a.next != b.next ? a.next < b.next : inPathOrder(a.entry, b.entry);
    });
    for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].entry;
}

}  // namespace

// Works on copies of the order and of the targets, so the run can go on collecting afterwards.
// takeSortedTargets avoids those copies by emptying the run.
std::vector<JunkScanTarget> JunkDiscoveryRun::sortedTargets() const {
    PathOrder order = pathOrder_;
    sortInPathOrder(order);
    std::vector<JunkScanTarget> sorted;
    sorted.reserve(order.size());
    for (const auto& [path, target] : order) sorted.push_back(*target);
    return sorted;
}

std::vector<JunkScanTarget> JunkDiscoveryRun::takeSortedTargets() {
    // Sorting has to finish before the first target is moved out, because ties are settled by
    // reading the targets' paths.
    sortInPathOrder(pathOrder_);
    std::vector<JunkScanTarget> sorted;
    sorted.reserve(pathOrder_.size());
    for (const auto& [path, target] : pathOrder_) sorted.push_back(std::move(*target));
    // The order goes first, as its views and pointers lead into the two containers cleared after
    // it. Coverage is left alone.
    pathOrder_.clear();
    composedPaths_.clear();
    targets_.clear();
    return sorted;
}

// Gives the paths in the order the table holds them, which is not sorted.
std::vector<std::string> JunkDiscoveryRun::targetPaths() const {
    std::vector<std::string> paths;
    for (const auto& [key, target] : targets_) paths.push_back(target.url().path);
    return paths;
}

// Looks up by normalized key, so another spelling of a held path is found too.
bool JunkDiscoveryRun::holdsTarget(const FileURL& url) const { return targets_.contains(JunkDiscoveryPaths::key(url)); }

}  // namespace sorvel
