/*
 * Measures one storage root and turns its tree into inspection-only findings. `measure` walks the
 * root into a node store, `countObjects` fills per-node tables and sums them up to the root, and
 * the findings walk then goes down from the root and emits a candidate where it stops splitting.
 * The tables must be complete before that last walk, because it reads subtree totals from them.
 * Results from several roots gather in one tally, whose set of counted objects keeps the same file
 * from being added twice.
 */
#include "StorageRootMeasuring.h"
#include "platform/SaturatingMath.h"

#include "ManagedStorageInventory.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Scanning/ScanError.h"
#include "platform/CancellationError.h"

#include "platform/UnicodeText.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace sorvel::StorageRootMeasuring {

namespace {

// Used for partial roots as well as for fully measured ones; the coverage state carries the
// difference.
constexpr const char* measuredText =
    "Additional allocated storage measured; quick-scan locations and Sorvel records are excluded from this subtotal.";
constexpr const char* excludedDescendantText = "Excluded descendant is absent from this measurement.";

// Folders a tool keeps as one unit: the whole bundle is one finding unless the inventory splits it.
constexpr std::array<std::string_view, 6> bundleExtensions = {"app", "pvm",       "vmwarevm",
                                                              "utm", "fcpbundle", "sparsebundle"};

// Each node's own bytes after counting, its subtree's after summing; partial marks what was not fully measured.
struct RootTables {
    // The three vectors are indexed by node ID and have one slot for each node in the store.
    std::vector<std::int64_t> allocated;
    std::vector<std::int64_t> logical;
    std::vector<bool> partial;

    explicit RootTables(std::size_t count) : allocated(count, 0), logical(count, 0), partial(count, false) {}
};

// Links and other special objects get no finding of their own, but their bytes are still counted
// and reach the totals of their parents.
bool isWalkableObject(const FileIdentity& identity) { return identity.isDirectory() || identity.isRegular(); }

// One root's findings, made while its tree is walked from the root down.
class FindingsWalk {
public:
    FindingsWalk(const FileURL& root, const NodeStore& store, const RootTables& tables, const ScanInputs& inputs,
                 Tally& tally, const JunkScanContext& context)
        : root_(root), store_(store), tables_(tables), inputs_(inputs), tally_(tally), context_(context) {}

    // Each branch ends at the first folder or file that isn't split, so one finding never lies
    // inside another. A split folder gets no finding, and the blocks of the folder itself show up
    // just in the root total, which can therefore exceed the sum of the findings.
    void walk(NodeID node, int depth) {
        context_.checkCancellation();
        const std::optional<FileIdentity> identity = store_.identity(node);
        if (!identity || !isWalkableObject(*identity)) return;
        const FileURL url = store_.url(node);
        const std::vector<NodeID> children = store_.childIDs(node);
        const NormalizedPath own(url.path);
        const bool holdsQuickPath = std::any_of(inputs_.quickScanPaths.begin(), inputs_.quickScanPaths.end(),
                                                [&](const NormalizedPath& quick) { return own.covers(quick.key()); });
        const std::string extension = UnicodeText::lowercased(url.pathExtension());
        const bool bundle =
            std::find(bundleExtensions.begin(), bundleExtensions.end(), extension) != bundleExtensions.end();

        bool descend = false;
        // Comes first because it overrides the bundle rule and the depth limit: one finding here
        // would span a location that belongs to the quick scan. If such a folder has no children
        // in the store, the loop below does nothing and no finding is made.
        if (holdsQuickPath) {
            descend = true;
        } else if (children.empty()) {
            descend = false;
        } else if (node == store_.root() && !bundle) {
            // A root is split even when its name isn't a known container. A root that is itself a
            // bundle goes to `shouldDescend`, where a name such as "work.pvm" is neither a
            // container nor a version number, so it stays whole.
            descend = true;
        } else {
            descend = ManagedStorageInventory::shouldDescend(url, depth);
        }
        if (!descend) {
            finding(node, url, *identity);
            return;
        }
        for (NodeID child : children) walk(child, depth + 1);
    }

private:
    void finding(NodeID node, const FileURL& url, const FileIdentity& identity) {
        const auto i = static_cast<std::size_t>(node);
        // A folder holding no file data (its own blocks, empty files) is nothing to manage: listed, its 4 KB would
        // read as found space where there is none.
        if (tables_.logical[i] <= 0 && !tables_.partial[i]) return;

        // Copied to a local because a configured location may replace some fields below.
        ManagedStorageInventory::Description description =
            ManagedStorageInventory::describe(url, inputs_.home, inputs_.applications);
        std::string base = description.consequence;
        const ConfiguredStorageLocation* configured = configuredLocation(url);
        // Replaces the rule, owner, handoff, kind and explanation. The category, recurrence and
        // owner identifiers still come from the path rules.
        if (configured) {
            description.ruleID = "configured." + std::string(rawValue(configured->handoff));
            description.owner = configured->owner;
            description.handoff = configured->handoff;
            // The kind has to be set before the evidence call below, which uses it to choose the
            // metadata to read.
            description.kind =
                configured->handoff == StorageHandoff::android ? StorageAssetKind::runtime : StorageAssetKind::model;
            base = "Storage location declared by " + configured->source +
                   " and explicitly included in this scan. Use the owning manager; this configuration does not "
                   "prove unused or removable data.";
        }

        std::string evidence = base;
        if (auto sentence = ManagedStorageInventory::evidence(url, description.kind, context_.stop))
            evidence += " " + *sentence;
        const std::vector<std::string> versions = installedVersions(description.ownerIDs);
        // Exactly one of three endings is added. Saying that no owner was found needs a complete
        // inventory, so coverage with a gap must be tested before that last case.
        if (!versions.empty()) {
            std::string joined;
            for (const std::string& version : versions) joined += (joined.empty() ? "" : ", ") + version;
            evidence += " Installed: " + joined + ".";
        } else if (std::any_of(inputs_.inventoryCoverage.begin(), inputs_.inventoryCoverage.end(),
                               [](const ScanCoverage& entry) { return entry.state != CoverageState::measured; })) {
            evidence += " Application inventory has gaps; owner absence cannot be established.";
        } else {
            evidence += " No matching owner found in the inventoried roots; retained data is not presumed unused.";
        }

        // An exclusion inside the item makes its size incomplete even when the tables hold no mark
        // for it, since they know just the nodes that were walked.
        const bool partial = tables_.partial[static_cast<std::size_t>(node)] ||
                             std::any_of(inputs_.exclusions.begin(), inputs_.exclusions.end(),
                                         [&](const std::string& exclusion) { return liesInside(exclusion, url.path); });
        // Later conditions are put in front, so a partial item with a running owner reads "Partial
        // measurement. An owning application is running. Inspection only." and then the
        // explanation.
        std::string blockReason = "Inspection only. " + base;
        if (std::any_of(description.ownerIDs.begin(), description.ownerIDs.end(),
                        [&](const std::string& id) { return inputs_.runningBundleIDs.contains(id); }))
            blockReason = "An owning application is running. " + blockReason;
        if (partial) blockReason = "Partial measurement. " + blockReason;

        JunkCandidate candidate;
        candidate.url = url;
        candidate.identity = identity;
        candidate.bytes = tables_.allocated[static_cast<std::size_t>(node)];
        candidate.category = description.category;
        candidate.owner = description.owner;
        candidate.evidence = std::move(evidence);
        // Fixed for every finding made here: these candidates inform and are not offered for
        // review.
        candidate.canReview = false;
        candidate.blockReason = std::move(blockReason);
        // Filled by position, so the values must keep the field order of `StorageDetails`.
        candidate.details = StorageDetails{description.ruleID,
                                           1,
                                           description.kind,
                                           description.ownerIDs,
                                           versions,
                                           description.recurrence,
                                           description.handoff,
                                           tables_.logical[static_cast<std::size_t>(node)],
                                           partial,
                                           root_.path};
        tally_.candidates.push_back(std::move(candidate));
    }

    // The first configured location holding the item, when the user also added a folder holding it.
    const ConfiguredStorageLocation* configuredLocation(const FileURL& url) const {
        // Takes the first match in list order, not the deepest one, so the order of the configured
        // locations decides when two of them hold the item.
        const auto first = std::find_if(
            inputs_.configuredLocations.begin(), inputs_.configuredLocations.end(),
            [&](const ConfiguredStorageLocation& location) { return liesInside(url.path, location.url.path); });
        if (first == inputs_.configuredLocations.end()) return nullptr;
        // A tool's configuration alone isn't enough; a folder added by the user must hold the item
        // too.
        const bool added = std::any_of(inputs_.additionalRoots.begin(), inputs_.additionalRoots.end(),
                                       [&](const FileURL& root) { return liesInside(url.path, root.path); });
        // The pointer refers to an entry of the scan inputs and must not outlive them.
        return added ? &*first : nullptr;
    }

    // The set removes duplicates from repeated installations and sorts as text, so "Tool 10.0"
    // comes before "Tool 9.0". With no owner identifiers the result is empty.
    std::vector<std::string> installedVersions(const std::set<std::string>& ownerIDs) const {
        std::set<std::string> versions;
        for (const InstalledApplication& application : inputs_.applications)
            if (application.bundleID && ownerIDs.contains(*application.bundleID))
                versions.insert(application.name + " " + application.version);
        return {versions.begin(), versions.end()};
    }

    // All of these are references, so the object must not outlive the arguments; `measure` uses it
    // as a temporary within one statement. The tally is the one it changes.
    const FileURL& root_;
    const NodeStore& store_;
    const RootTables& tables_;
    const ScanInputs& inputs_;
    Tally& tally_;
    const JunkScanContext& context_;
};

// The first pass gives each node its own bytes, the second adds them to the parents. A finding can
// thus read the total of its subtree from a single slot.
void countObjects(const NodeStore& store, RootTables& tables, Tally& tally, const JunkScanContext& context) {
    for (NodeID node = 0; node < store.count(); ++node) {
        context.checkCancellation();
        const auto i = static_cast<std::size_t>(node);
        tables.partial[i] = store.flags(node).contains(FileFlags::unreadable);
        const std::optional<FileIdentity> identity = store.identity(node);
        // Content not present on disk, or an object without an identity, can't be measured: it
        // keeps zero bytes and is marked partial, so the zero isn't taken for a real size.
        if (!identity || (identity->flags & FileIdentity::datalessFlag) != 0) {
            tables.partial[i] = true;
            continue;
        }
        // An object seen before, through a hard link or an overlapping root, keeps zero bytes here
        // without being marked partial. The first place that met it holds its size, so the order
        // of the roots affects where the bytes appear.
        if (!tally.countedObjects.insert({identity->device, identity->inode})) continue;
        tables.allocated[i] = store.size(node, SizeMode::physical);
        // Folders get no logical size, which is what lets `finding` recognise a tree without file
        // data by a logical total of zero.
        tables.logical[i] = identity->isRegular() ? store.size(node, SizeMode::logical) : 0;
    }
    // A parent's id is smaller than its children's: one backward pass sums every subtree.
    for (NodeID node = static_cast<NodeID>(store.count()) - 1; node >= 0; --node) {
        // With root 0, folder 1 and a file 2 of 4096 bytes, node 2 is added to 1 and then 1 to 0,
        // so both end with the file included. A forward pass would add folder 1 to the root before
        // it had received the file.
        const NodeID parent = store.parentID(node);
        if (parent == invalidNodeID) continue;
        const auto i = static_cast<std::size_t>(node), p = static_cast<std::size_t>(parent);
        tables.allocated[p] = SaturatingMath::addBytes(tables.allocated[p], tables.allocated[i]);
        tables.logical[p] = SaturatingMath::addBytes(tables.logical[p], tables.logical[i]);
        // One partial node marks its ancestors up to the root, so a total never hides a gap below
        // it.
        tables.partial[p] = tables.partial[p] || tables.partial[i];
    }
}

}  // namespace

// The argument order is the reverse of `FilePolicy::contains`: here the path comes first and the
// folder second.
bool liesInside(std::string_view path, std::string_view folder) { return FilePolicy::contains(folder, path); }

// A root that can't be walked or was replaced is recorded as unavailable and the call returns
// normally, so other roots can still be measured. Cancellation leaves as an exception.
void measure(const FileURL& root, const FileIdentity& before, const ScanInputs& inputs, Tally& tally,
             const JunkScanCallbacks& callbacks, const JunkScanContext& context) {
    const double rootStart = context.now();
    const std::int64_t countedBefore = tally.entryCount;
    // The walk reports counts for this root alone. The file figure adds what earlier roots had
    // counted: after 500 entries, a report of 20 gives 20 and 520.
    const auto progress = [&callbacks, countedBefore](const ScanProgress& report) {
        callbacks.reportTiming(ScanTimingProgress::entries(report.nodesDiscovered));
        callbacks.reportTiming(ScanTimingProgress::files(countedBefore + report.nodesDiscovered));
    };
    std::shared_ptr<NodeStore> store;
    try {
        store = context.walk(root, inputs.storageExclusions, progress);
    } catch (const CancellationError&) {
        throw;
    } catch (const ScanError& error) {
        // A cancelled walk may also arrive as a scan error; converting it gives callers one
        // exception type and keeps a stopped root from being listed as unavailable.
        if (error.isCancellation()) throw CancellationError();
        tally.coverage.emplace_back(root, CoverageState::unavailable, unavailableText);
        return;
    } catch (const std::exception&) {
        tally.coverage.emplace_back(root, CoverageState::unavailable, unavailableText);
        return;
    }

    tally.entryCount += store->count();
    const double enumerationSeconds = context.now() - rootStart;
    const double checkStart = context.now();
    // Reads the clock when called, so it must run at the end of each path: the early return, the
    // exception path and the normal finish.
    const auto recordPerformance = [&] {
        tally.performance.push_back({"storage", store->count(), enumerationSeconds, context.now() - checkStart});
    };

    try {
        std::optional<FileIdentity> after;
        try {
            after = context.identity(root);
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {}
        // A different device or inode means that another object now stands at this path, so the
        // walked tree can't be credited to the root. The check comes before counting, so none of
        // its bytes enter the tally.
        if (!after || after->device != before.device || after->inode != before.inode || store->count() == 0) {
            recordPerformance();
            tally.coverage.emplace_back(root, CoverageState::unavailable, unavailableText);
            return;
        }

        RootTables tables(static_cast<std::size_t>(store->count()));
        countObjects(*store, tables, tally, context);
        const auto rootIndex = static_cast<std::size_t>(store->root());
        // The root is still the same object, but some other part of its identity changed during
        // the walk. The sizes are kept and marked as partial.
        if (!(*after == before)) tables.partial[rootIndex] = true;
        tally.storageBytes = SaturatingMath::addBytes(tally.storageBytes, tables.allocated[rootIndex]);
        tally.measuredRoots += 1;

        // Excluded folders inside the root make its coverage partial, and each one also gets its
        // own coverage entry below.
        std::vector<std::string> excludedInside;
        for (const std::string& exclusion : inputs.exclusions)
            if (liesInside(exclusion, root.path)) excludedInside.push_back(exclusion);
        const bool partial = tables.partial[rootIndex] || !excludedInside.empty();
        tally.coverage.emplace_back(root, partial ? CoverageState::partial : CoverageState::measured, measuredText);
        for (const std::string& exclusion : excludedInside)
            tally.coverage.emplace_back(FileURL(exclusion), CoverageState::excluded, excludedDescendantText);

        // Runs after the totals and coverage are stored. If it is cancelled midway, the tally
        // keeps those and the findings made so far.
        FindingsWalk(root, *store, tables, inputs, tally, context).walk(store->root(), 0);
    } catch (...) {
        // Records the time spent even when counting or the findings walk is cut short, then passes
        // the same exception on.
        recordPerformance();
        throw;
    }
    recordPerformance();
}

}  // namespace sorvel::StorageRootMeasuring
