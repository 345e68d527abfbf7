/*
 * Looks through a table of Library folders for items named after a bundle identifier that no known
 * or registered app accounts for. For each name, find strips the location's suffix, tests the
 * identifier, and only then reads the item's identity for its type and age. The matching is
 * deliberately broad: related also takes a shared vendor namespace as a tie, so an item in doubt
 * is left out of the result.
 */
#include "AppLeftoverFinder.h"

#include "LibraryListing.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "SorvelScanner/Policy/PersonalLocations.h"
#include "platform/CancellationError.h"

#include <algorithm>

namespace sorvel::AppLeftoverFinder {

namespace {

// ASCII only: an underscore, a space or a byte of a non-ASCII character makes the whole name fail.
bool isIdentifierCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Expects both identifiers in lower case. The dot after the prefix matters: com.acme.app covers
// com.acme.app.helper but not com.acme.app2, which is tied to it only through the namespace
// com.acme. Where a namespace is shared between vendors, the prefix tests are all that remains.
bool relatedPair(std::string_view candidate, const std::optional<std::string>& candidateNamespace,
                 std::string_view known) {
    if (candidate == known) return true;
    if (candidate.size() > known.size() && candidate.starts_with(known) && candidate[known.size()] == '.') return true;
    if (known.size() > candidate.size() && known.starts_with(candidate) && known[candidate.size()] == '.') return true;
    if (!candidateNamespace) return false;
    const auto knownNamespace = namespaceOf(known);
    return knownNamespace && *knownNamespace == *candidateNamespace;
}

}  // namespace

// Needs three or more non-empty parts: com.example.app passes, while com.example, com..app and a
// trailing dot fail. Empty text fails because partEmpty is still true at the end.
bool isBundleIdentifier(std::string_view text) {
    int parts = 1;
    bool partEmpty = true;
    for (char c : text) {
        if (c == '.') {
            if (partEmpty) return false;
            ++parts;
            partEmpty = true;
        } else if (isIdentifierCharacter(c)) {
            partEmpty = false;
        } else {
            return false;
        }
    }
    return !partEmpty && parts >= 3;
}

// The first two parts, given at least three: com.example.app.helper yields com.example, and
// com.example yields nothing. Empty parts are skipped. The comparison with sharedNamespaces is
// case-sensitive, so related passes lowercased text.
std::optional<std::string> namespaceOf(std::string_view identifier) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= identifier.size() && parts.size() < 3) {
        size_t dot = identifier.find('.', start);
        if (dot == std::string_view::npos) dot = identifier.size();
        if (dot > start) parts.push_back(identifier.substr(start, dot - start));
        start = dot + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    std::string vendor = std::string(parts[0]) + "." + std::string(parts[1]);
    if (std::find(sharedNamespaces.begin(), sharedNamespaces.end(), vendor) != sharedNamespaces.end())
        return std::nullopt;
    return vendor;
}

bool related(std::string_view identifier, const std::set<std::string>& known) {
    const std::string candidate = UnicodeText::lowercased(identifier);
    const auto candidateNamespace = namespaceOf(candidate);
    return std::any_of(known.begin(), known.end(), [&](const std::string& other) {
        return relatedPair(candidate, candidateNamespace, UnicodeText::lowercased(other));
    });
}

bool modifiedBefore(const FileIdentity& identity, Clock::time_point cutoff) {
    const auto sinceEpoch = cutoff.time_since_epoch();
    // Rounding down keeps the nanoseconds from 0 to 999,999,999 even before the epoch: -0.25 s
    // becomes -1 s and 750,000,000 ns, the form file times use. A time equal to the cutoff is not
    // before it.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count();
    if (identity.modifiedSeconds != seconds.count()) return identity.modifiedSeconds < seconds.count();
    return identity.modifiedNanoseconds < nanoseconds;
}

std::vector<AppLeftover> find(const FileURL& home, const std::set<std::string>& knownIdentifiers,
                              const IsRegistered& isRegistered, Clock::time_point now, std::stop_token stop) {
    const FileURL library = home.appending("Library", true);
    const Clock::time_point cutoff = now - std::chrono::days(recentActivityDays);
    const PersonalLocations personal(home);
    std::vector<AppLeftover> found;
    for (const Location& location : locations) {
        const FileURL folder = library.appending(location.folder, true);
        for (const std::string& name : LibraryListing::names(folder, stop)) {
            checkCancellation(stop);
            if (!name.ends_with(location.suffix)) continue;
            // A name that is nothing but the suffix leaves an empty identifier, which the next
            // test refuses.
            const std::string identifier = name.substr(0, name.size() - location.suffix.size());
            if (!isBundleIdentifier(identifier)) continue;
            const std::string lowercased = UnicodeText::lowercased(identifier);
            if (lowercased.starts_with("com.apple.") || lowercased.starts_with(ownIdentifierPrefix)) continue;
            // An empty isRegistered is allowed and skips that question; it is asked only when no
            // known identifier is related, and gets the identifier in its original case.
            if (related(identifier, knownIdentifiers) || (isRegistered && isRegistered(identifier))) continue;
            const FileURL url = folder.appending(name);
            const auto identity = LibraryListing::identity(url);
            if (!identity || !(identity->isDirectory() || identity->isRegular())) continue;
            // A recently changed item may still be in use, so it is passed over.
            if (!modifiedBefore(*identity, cutoff)) continue;
            if (personal.protectionReason(url)) continue;
            // The URL is rebuilt because only the identity tells whether the item is a directory.
            found.push_back(
                {FileURL(url.path, identity->isDirectory()), identifier, std::string(location.folder), *identity});
        }
    }
    return found;
}

}  // namespace sorvel::AppLeftoverFinder
