/*
 * Matches the name of a log or folder to the bundle ids of its likely owners and words those
 * owners for display. Names are compared in lower case, while the ids handed back keep their own
 * spelling. Results are gathered in sets, so repeats fall away and the text does not depend on the
 * order of the applications.
 */
#include "DiscoveryOwners.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>
#include <utility>

namespace sorvel {

namespace {

// Names and identifiers compare ignoring letter case, as the owners' own spellings vary.
std::string folded(std::string_view text) { return UnicodeText::lowercased(text); }

// Separates with a comma and a space; an empty set gives an empty string.
std::string joined(const std::set<std::string>& values) {
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty()) text += ", ";
        text += value;
    }
    return text;
}

}  // namespace

std::string JunkDiscoveryOwners::bundleFileStem(const FileURL& bundle) {
    std::string name = bundle.lastPathComponent();
    const std::string extension = bundle.pathExtension();
    // The one extra byte is the dot: "Foo.app" has 7 bytes, and 7 - 3 - 1 leaves "Foo".
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

std::set<std::string> JunkDiscoveryOwners::logOwnerBundleIDs(const std::string& name,
                                                             const std::set<std::string>& installed,
                                                             const std::vector<InstalledApplication>& applications) {
    std::string stem = folded(name);
    // Done after folding, so ".LOG" goes too. A single ending is removed: "a.log.log" becomes
    // "a.log".
    if (stem.ends_with(".log")) stem.resize(stem.size() - 4);
    std::set<std::string> owners;
    for (const std::string& id : installed)
        if (folded(id) == stem) owners.insert(id);
    for (const InstalledApplication& application : applications) {
        // Without an id there is nothing to return, however well the name fits.
        if (!application.bundleID) continue;
        if (folded(application.name) == stem || folded(bundleFileStem(application.url)) == stem)
            owners.insert(*application.bundleID);
    }
    return owners;
}

// Prefers application names. Once one is found, ids that match no application are left out of the
// text; the ids themselves are shown only when no name is known.
std::string JunkDiscoveryOwners::ownerDescription(const std::set<std::string>& bundleIDs, const std::string& fallback,
                                                  const std::vector<InstalledApplication>& applications) {
    std::set<std::string> names;  // byte order of UTF-8 is code point order
    for (const InstalledApplication& application : applications)
        if (application.bundleID && bundleIDs.contains(*application.bundleID)) names.insert(application.name);
    if (!names.empty()) return joined(names);
    if (bundleIDs.empty()) return fallback + " \u2014 owner unidentified";
    return joined(bundleIDs);
}

std::set<std::string> JunkDiscoveryOwners::plainComponentNames(const std::set<std::string>& names) {
    std::set<std::string> plain;
    // Unfit names are dropped, not repaired: "a/b" and ".." are both missing from the result.
    for (const std::string& name : names)
        if (!name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos)
            plain.insert(name);
    return plain;
}

}  // namespace sorvel
