/*
 * Decides whether deleting from the scan tree may be offered, and words the question if so. `make`
 * goes through the refusals first, from a missing selection to a protected place, and reads sizes
 * and counts from the store only once none applies; `batch` works from names and a total its
 * caller already has. Both answer a value whose `kind` says which of its texts are filled.
 */
#include "TrashConfirmation.h"

#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/NodeStore.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

const std::string noSelection = "Nothing is selected.";
const std::string noUndo = " It won\u2019t go to the Trash, and you can\u2019t undo this.";

std::string quotedTitle(const std::string& name) { return "Permanently delete \u201C" + name + "\u201D?"; }

}  // namespace

TrashConfirmation TrashConfirmation::make(const NodeStore& store, NodeID nodeID, NodeID scanRoot, SizeMode mode,
                                          const FileURL& home) {
    // Comes first because every later step asks the store about this ID, which must lie between 0
    // and `count() - 1`.
    if (nodeID == -1 || nodeID < 0 || nodeID >= store.count()) return refused(noSelection);
    if (nodeID == scanRoot)
        return refused("This is the folder you scanned. To remove it, scan its parent folder and choose it there.");
    const FileURL url = store.url(nodeID);
    if (auto reason = FilePolicy::personalProtectionReason(url, home)) return refused(*reason);

    // Names are bytes; the texts show them decoded.
    std::string name = UnicodeText::decodedForDisplay(url.lastPathComponent());
    // A path without a last component is shown whole, so the title does not quote an empty name.
    if (name.empty()) name = UnicodeText::decodedForDisplay(url.path);
    const std::string size = sharedByteCountFormatter().string(store.aggregatedSize(nodeID, mode));
    std::string detail;
    if (!store.flags(nodeID).contains(FileFlags::directory)) {
        detail = "This file is " + size + ".";
    } else {
        const int64_t files = store.fileCount(nodeID);
        // One file reads "in 1 file", while 0 or 2 take "files".
        detail = "This folder holds " + size + " in " + sharedNumberFormatter().stringOrPlainDigits(files) + " " +
                 (files == 1 ? "file" : "files") + ".";
    }
    return confirm(quotedTitle(name), detail + noUndo + "\n\n" + UnicodeText::decodedForDisplay(url.path));
}

TrashConfirmation TrashConfirmation::batch(const std::vector<std::string>& names, int64_t totalBytes) {
    if (names.empty()) return refused(noSelection);
    const std::string total = sharedByteCountFormatter().string(totalBytes);
    if (names.size() == 1)
        return confirm(quotedTitle(names.front()),
                       "This file is " + total + ". It won\u2019t go to the Trash, and you can\u2019t undo this.");
    std::string list;
    for (size_t i = 0; i < names.size() && i < 5; ++i) {
        if (i > 0) list += "\n";
        list += "\u2022 " + names[i];
    }
    // Seven names give five bullets and "…and 2 more"; exactly five give the bullets alone.
    if (names.size() >= 6) list += "\n\u2026and " + std::to_string(names.size() - 5) + " more";
    return confirm("Permanently delete " + std::to_string(names.size()) + " items?",
                   "Together they use " + total +
                       ". They won\u2019t go to the Trash, and you can\u2019t undo this.\n\n" + list);
}

}  // namespace sorvel
