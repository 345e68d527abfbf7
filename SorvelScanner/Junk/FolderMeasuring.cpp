/*
 * Measures one junk location from its walked tree and appends the resulting candidates to the run.
 * measureFolder takes the tree, lets EntryChecks fill each node's own facts, sums them towards the
 * root and records the coverage, then makes one candidate for an atomic target or hands the tree
 * on to be split. The facts lie in FolderFacts vectors indexed by node identifier, and the passes
 * rely on a parent's identifier being lower than its children's. EntryChecks needs countLinks,
 * then choose, then entry for the nodes in ascending order, since each reads what the earlier ones
 * left.
 */
#include "MeasuringRun.h"
#include "platform/SaturatingMath.h"
#include "MeasuringUtilities.h"
#include "NodePolicyCheck.h"
#include "SorvelScanner/Policy/DescendantShortcut.h"
#include "SorvelScanner/Policy/PathTrie.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace sorvel::JunkMeasuring {

namespace {

constexpr const char* nestedVolumeText = "A nested volume is retained and must be inspected separately.";
// Used only when the policy itself lets an excluded node pass; otherwise the policy's own message
// is kept.
constexpr const char* excludedText = "This location is excluded in Settings.";
constexpr const char* replacedText = "This directory was replaced or became unavailable during the scan. Scan again.";
// The system-restricted flag; never set on this platform's identities, honoured where it appears.
constexpr std::uint32_t restrictedFlag = 0x80000;

// The exclusions that lie inside the location: only they can leave a hole in its tree.
std::vector<std::string> exclusionsInside(const std::vector<std::string>& exclusions, const FileURL& root) {
    std::vector<std::string> inside;
    const NormalizedPath location(root.path);
    for (const std::string& exclusion : exclusions) {
        const std::string key = NormalizedPath::normalize(exclusion);
        // The text is kept as written, not as its key, because choose looks it up among the
        // policy's own exclusion strings. For a location /a/b, the exclusions /a/b and /a/b/c are
        // kept and /a is not.
        if (key == location.key() || location.covers(key)) inside.push_back(exclusion);
    }
    return inside;
}

// The exclusions' answer for every node, each decided from its parent's answer and its own name, so that a node
// costs the same however deep it lies. Called for the nodes in identifier order: every parent comes first.
class ExclusionStates {
public:
    ExclusionStates(const std::vector<std::string>& inside, const FileURL& root) : trie_(inside, root.path) {}

    PathTrie::State of(const NodeStore& store, NodeID n) {
        // With no exclusion to reach, the table is never allocated and at answers outside for
        // every node.
        if (!PathTrie::reaches(trie_.start())) return PathTrie::outside;
        if (states_.empty()) states_.assign(static_cast<size_t>(store.count()), PathTrie::outside);
        const NodeID parent = store.parentID(n);
        // The parent's state must already be stored; otherwise the initial outside would be read
        // and an excluded subtree would pass as ordinary content.
        const PathTrie::State state = parent == invalidNodeID
                                          ? trie_.start()
                                          : trie_.step(states_[static_cast<size_t>(parent)], store.nameBytes(n));
        states_[static_cast<size_t>(n)] = state;
        return state;
    }
    // Meaningful only for nodes that of has already answered; later ones still hold the initial
    // outside.
    PathTrie::State at(NodeID n) const { return states_.empty() ? PathTrie::outside : states_[static_cast<size_t>(n)]; }
    bool covered(PathTrie::State state) const { return trie_.covered(state); }

private:
    PathTrie trie_;
    std::vector<PathTrie::State> states_;
};

// The per-node work of the entry loop, kept apart from the loop's bookkeeping.
class EntryChecks {
public:
    // The root must have an identity, which measureFolder checks before constructing this.
    // exclusionsInside_ is declared before exclusionStates_ because the trie is built from it.
    EntryChecks(MeasuringRun& run, LocationMeasure& location, const NodeStore& store, FolderFacts& folder)
        : run_(run),
          location_(location),
          store_(store),
          folder_(folder),
          rootIdentity_(*store.identity(store.root())),
          exclusionsInside_(exclusionsInside(run.request.exclusions, location.target.url())),
          exclusionStates_(exclusionsInside_, location.target.url()) {}

    // Counts the names each multiply linked file has within this tree. It has to finish before the
    // first entry, since count judges a file at its first name while its other names may come
    // later.
    void countLinks() {
        for (NodeID n = 0; n < store_.count(); ++n) {
            const auto identity = store_.identity(n);
            if (identity && identity->isRegular() && identity->links >= 2)
                ++linkCounts_[StorageObjectID{identity->device, identity->inode}];
        }
    }

    // Picks how nodes are checked: one by one in entry when a shortcut is available, otherwise all
    // at once here, with the texts kept for entry to pick up.
    void choose(bool allowsShortcut) {
        if (allowsShortcut) shortcut_ = location_.policy.descendantShortcut(location_.target.url());
        if (allowsShortcut && !shortcut_ && !exclusionsInside_.empty()) {
            // Exclusions inside the location forbid the shortcut only for the nodes at or beneath them, which this
            // loop refuses itself; every other node answers as under a policy without them.
            FilePolicy outside = location_.policy;
            std::vector<std::string> kept;
            std::ranges::copy_if(location_.policy.exclusions(), std::back_inserter(kept), [&](const std::string& path) {
                return std::ranges::find(exclusionsInside_, path) == exclusionsInside_.end();
            });
            // Only the copy loses these exclusions; location_.policy keeps them for the full
            // validation of excluded nodes.
            outside.setExclusions(std::move(kept));
            shortcut_ = outside.descendantShortcut(location_.target.url());
        }
        if (shortcut_) {
            needsFull_.assign(static_cast<size_t>(store_.count()), 0);
        } else {
            parallelTexts_ =
                checkNodesInParallel(store_, location_.policy, run_.filesChecked, run_.callbacks.timing, run_.context);
        }
    }
    // Tells the caller whether to report file progress from its own loop; in the other case
    // checkNodesInParallel was given the timing callback.
    bool checksEntriesItself() const { return shortcut_.has_value(); }

    void entry(NodeID n) {
        const auto i = static_cast<size_t>(n);
        // Set first, because both the incomplete mark below and check read this node's state.
        exclusion_ = exclusionStates_.of(store_, n);
        folder_.incomplete[i] = store_.flags(n).contains(FileFlags::unreadable) || PathTrie::reaches(exclusion_);
        const std::optional<FileIdentity> identity = store_.identity(n);
        // Without an identity nothing can be counted or validated, so the node adds no bytes and
        // no refusal, but it makes its ancestors incomplete once the facts are summed.
        if (!identity) {
            folder_.incomplete[i] = true;
            return;
        }
        // Another device, or a mount the walk did not enter (a bind mount of this same file system too).
        if (identity->device != rootIdentity_.device ||
            (n != store_.root() && store_.flags(n).contains(FileFlags::mountPoint)))
            folder_.blockText[i] = nestedVolumeText;
        else if (identity->isDirectory() || identity->isRegular())
            count(n, *identity);
        // Runs after the volume test, so a policy refusal replaces the nested volume text, while a
        // pass leaves that text in place.
        check(n, *identity);
        // Comes last and only when no other reason is set, so the hard link text never hides a
        // more specific refusal.
        if (!folder_.blockText[i] && identity->isRegular() && identity->links >= 2 && holdsLinkedFilesBack(n))
            folder_.blockText[i] = hardLinkText;
        folder_.blocked[i] = folder_.blockText[i].has_value();
    }

private:
    void count(NodeID n, const FileIdentity& identity) {
        // An object already counted in this run keeps its zeros here, so a file with several names
        // adds its bytes once. The root's device can stand for the node's, as entry calls this
        // only when the two are equal.
        if (!run_.count(rootIdentity_.device, identity.inode)) return;
        const auto i = static_cast<size_t>(n);
        folder_.allocated[i] = store_.size(n, SizeMode::physical);
        if (identity.isRegular()) folder_.logical[i] = store_.size(n, SizeMode::logical);
        if (identity.isRegular() && identity.links >= 2) {
            const auto names = linkCounts_.find(StorageObjectID{identity.device, identity.inode});
            // Fewer names in the tree than links means another name lies elsewhere, so deleting
            // the tree would not free the file. With 3 links and 2 names found, its whole
            // allocated size is shared; with all 3 found, nothing is.
            if (names == linkCounts_.end() || names->second < static_cast<std::int64_t>(identity.links))
                folder_.shared[i] = folder_.allocated[i];
        }
    }

    void check(NodeID n, const FileIdentity& identity) {
        const auto i = static_cast<size_t>(n);
        if (!shortcut_) {
            // The text is moved out, so each node can be checked only once.
            if (parallelTexts_[i]) folder_.blockText[i] = std::move(parallelTexts_[i]);
            return;
        }
        const NodeID parent = store_.parentID(n);
        if (exclusionStates_.covered(exclusion_)) {
            // Beneath an excluded node its refusal holds; the excluded node itself is checked in full, once.
            if (parent != invalidNodeID && exclusionStates_.covered(exclusionStates_.at(parent)))
                folder_.blockText[i] = folder_.blockText[static_cast<size_t>(parent)];
            else
                refuseInFull(n, identity);
            return;
        }
        if (parent == invalidNodeID) {
            // The root has no parent answer to build on, so it is validated in full.
            needsFull_[i] = 1;
        } else {
            const auto p = static_cast<size_t>(parent);
            // The need for full validation passes down from every parent except the root. The root
            // always has it set, and inheriting it would put every node through the full rules and
            // make the shortcut useless. A refused parent also sends its children there.
            needsFull_[i] = (parent != store_.root() && needsFull_[p]) || folder_.blockText[p].has_value() ||
                            shortcut_->needsFullValidation(store_.nameBytes(n));
        }
        try {
            // A refusal arrives as an exception and becomes this node's text, so the loop goes on
            // to its siblings. A restricted node gets the full rules even when its name does not
            // ask for them.
            if (needsFull_[i] || (identity.flags & restrictedFlag) != 0)
                location_.policy.validate(store_.url(n), identity);
            else
                shortcut_->checkIdentity(identity);  // the name was found to need no full validation above
        } catch (const std::exception& refusal) {
            folder_.blockText[i] = refusal.what();
        }
    }

    // An excluded node: the full rules give the reason, and it stays refused whatever they say.
    void refuseInFull(NodeID n, const FileIdentity& identity) {
        const auto i = static_cast<size_t>(n);
        try {
            location_.policy.validate(store_.url(n), identity);
            folder_.blockText[i] = excludedText;
        } catch (const std::exception& refusal) {
            folder_.blockText[i] = refusal.what();
        }
    }

    // The uv cache keeps its hard-linked files blocked, as its rule promises.
    bool holdsLinkedFilesBack(NodeID n) const {
        // A location inside the cache needs no path work, and one that does not hold the cache
        // cannot match; only a location around it pays for normalizing each path.
        if (location_.insideUV) return true;
        if (!location_.holdsUV) return false;
        return run_.uvCache.covers(NormalizedPath::normalize(store_.path(n)));
    }

    MeasuringRun& run_;
    LocationMeasure& location_;
    const NodeStore& store_;
    FolderFacts& folder_;
    FileIdentity rootIdentity_;
    std::vector<std::string> exclusionsInside_;
    ExclusionStates exclusionStates_;
    PathTrie::State exclusion_ = PathTrie::outside;  // the node being checked
    std::unordered_map<StorageObjectID, std::int64_t> linkCounts_;
    std::optional<DescendantShortcut> shortcut_;
    // Filled only with a shortcut, while parallelTexts_ is filled only without one; both are
    // indexed by node.
    std::vector<char> needsFull_;
    std::vector<std::optional<std::string>> parallelTexts_;
};

// Runs from the highest identifier down, so a node's sums are finished before they are added to
// its parent. With root 0, folder 1 and a 4096-byte file 2, node 2 adds to 1 and then 1 to 0,
// giving the root 4096. The loop ends when n reaches -1, so NodeID must stay signed.
void aggregate(const NodeStore& store, FolderFacts& folder) {
    for (NodeID n = static_cast<NodeID>(store.count()) - 1; n >= 0; --n) {
        const NodeID parent = store.parentID(n);
        if (parent == invalidNodeID) continue;
        const auto i = static_cast<size_t>(n);
        const auto p = static_cast<size_t>(parent);
        folder.allocated[p] = SaturatingMath::addBytes(folder.allocated[p], folder.allocated[i]);
        folder.logical[p] = SaturatingMath::addBytes(folder.logical[p], folder.logical[i]);
        folder.shared[p] = SaturatingMath::addBytes(folder.shared[p], folder.shared[i]);
        // Only the marks travel upwards; the text stays on the refused node, so a blocked root may
        // have no text of its own.
        folder.blocked[p] = folder.blocked[p] || folder.blocked[i];
        folder.incomplete[p] = folder.incomplete[p] || folder.incomplete[i];
    }
}

void recordCoverage(MeasuringRun& run, const FileURL& url, const FolderFacts& folder, size_t root) {
    // Reads the summed marks, so aggregate must have run. Incomplete wins over blocked, and only
    // it also adds an issue.
    if (folder.incomplete[root]) {
        run.coverage.emplace_back(url, CoverageState::partial,
                                  "Readable entries retained. Changing or inaccessible contents require a fresh scan "
                                  "before cleanup.");
        run.issues.push_back("Partial coverage: " + url.path +
                             " \u2014 readable files retained; rescan required for incomplete contents.");
    } else if (folder.blocked[root]) {
        run.coverage.emplace_back(url, CoverageState::measured,
                                  "Measured; blocked contents are retained separately from eligible siblings.");
    } else {
        run.coverage.emplace_back(url, CoverageState::measured, "Junk location measured.");
    }
}

}  // namespace

void measureFolder(MeasuringRun& run, LocationMeasure& location) {
    const JunkScanTarget& target = location.target;
    const FileURL& url = target.url();
    const auto& timing = run.callbacks.timing;

    WalksAhead::Walk walk = run.walks->take(location.index, [&](const ScanProgress& p) {
        if (timing) timing(ScanTimingProgress::entries(p.nodesDiscovered));
    });
    // With a walk of 5 seconds of which 2 were waited for here, the start below moves back by 3.
    location.enumerationSeconds = walk.seconds;
    // The part of the walk that ran ahead belongs to this location too: its start moves back by it, so that the
    // rest of its time is what it spent here after the walk.
    location.start -= walk.seconds - walk.waitedSeconds;
    const std::shared_ptr<NodeStore> tree = std::move(walk.tree);
    const NodeStore& store = *tree;
    location.entries = store.count();
    // Must come before EntryChecks is built, which dereferences the root's identity unchecked.
    if (store.count() == 0 || !store.identity(store.root())) throw IdentityError::unavailable();
    const FileIdentity rootIdentity = *store.identity(store.root());
    const size_t root = static_cast<size_t>(store.root());

    // Read after the walk, so that a directory swapped while it was being walked is noticed.
    const std::optional<FileIdentity> again = run.readAgain(url);
    // The identity known beforehand, the one in the tree and the fresh reading must name the same
    // directory; a failed reading counts as unstable.
    const bool rootStable =
        rootIdentity.device == location.identity.device && rootIdentity.inode == location.identity.inode && again &&
        again->device == location.identity.device && again->inode == rootIdentity.inode && again->isDirectory();

    // The table grows once for the whole tree, not step by step while it is counted.
    run.countedObjects.reserve(run.countedObjects.size() + static_cast<size_t>(store.count()));
    FolderFacts folder(static_cast<size_t>(store.count()));
    EntryChecks checks(run, location, store, folder);
    checks.countLinks();
    checks.choose(run.request.allowsDescendantShortcut);
    for (NodeID n = 0; n < store.count(); ++n) {
        run.context.checkCancellation();
        // Reports once per 4096 nodes: the first report comes after node 4095 and adds 4096 to the
        // files checked earlier.
        if (checks.checksEntriesItself() && (n + 1) % 4096 == 0 && timing)
            timing(ScanTimingProgress::files(run.filesChecked + n + 1));
        checks.entry(n);
    }

    // Compares whole identities, so a root that is still the same directory but otherwise changed
    // is partial without being blocked. This and the block below must follow the loop, because
    // entry assigns the root's marks afresh.
    if (!again || *again != rootIdentity || location.identity != rootIdentity) folder.incomplete[root] = true;
    if (!rootStable) {
        folder.blockText[root] = replacedText;
        folder.blocked[root] = true;
    }
    aggregate(store, folder);
    // The totals and coverage are recorded before any candidate is made, so they remain in the run
    // if building a manifest throws.
    run.measuredBytes = SaturatingMath::addBytes(run.measuredBytes, folder.allocated[root]);
    run.scannedLocations += 1;
    recordCoverage(run, url, folder, root);

    location.facts.rootStable = rootStable;
    if (target.atomic) {
        std::optional<std::string> reason;
        if (!rootStable) {
            reason = folder.blockText[root];
        } else if (folder.blocked[root]) {
            // The root's mark may come from any descendant, so the first text in identifier order
            // gives the reason for the whole location.
            for (const auto& text : folder.blockText)
                if (text) {
                    reason = text;
                    break;
                }
        }
        // Taken before the call below, which moves reason away.
        const bool recognizable = !reason;
        JunkCandidate candidate = makeFolderCandidate(url, rootIdentity, folder.allocated[root], folder.logical[root],
                                                      rootStable && !folder.incomplete[root], std::move(reason),
                                                      recognizable, location.facts);
        candidate.sharedBytes = folder.shared[root];
        // A manifest that throws leaves this candidate out of the run, since it is appended only
        // afterwards.
        if (candidate.canReview)
            candidate.reviewedItem = storedManifest(store.root(), store.url(store.root()), store, target.evidence(),
                                                    run.volumes, run.context.stop);
        run.candidates.push_back(std::move(candidate));
    } else {
        // An unstable root forbids splitting, because its subtrees were read from a directory that
        // may no longer be there.
        appendSubtreeCandidates(store.root(), store, folder, rootStable, location.facts, run.candidates, run.volumes,
                                run.context.stop);
    }
}

}  // namespace sorvel::JunkMeasuring
