/*
 * Reads launchd property lists from a few folders and reports each file's label, or a note on why
 * it has none. A folder is opened step by step from the root, and its files are opened relative to
 * that descriptor, so renaming the folder meanwhile does not redirect the reads. Failures become
 * notes or coverage messages, and the walk goes on with the next file or folder. Entries are
 * sorted once the folders are done.
 */
#include "StartupInspection.h"

#include "platform/PropertyListValue.h"
#include "platform/Statx.h"
#include "platform/DirectoryStream.h"
#include "platform/UniqueFd.h"
#include "platform/UnicodeText.h"
#include "platform/UserDirectories.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace sorvel {

namespace {

constexpr std::string_view labelled = "Configuration present · running state unknown";
constexpr std::string_view inaccessible = "Not read: inaccessible or linked entry";
constexpr std::string_view nonregular = "Not read: linked or nonregular entry";
constexpr std::string_view badSize = "Not read: empty or exceeds size limit";
constexpr std::string_view readFailed = "Not read: file read failed";
constexpr std::string_view changed = "Not read: file changed during inspection";
constexpr std::string_view malformed = "Unrecognized or malformed launch configuration";

constexpr std::string_view listed = "Listed accessible configuration files; snapshot may change";
constexpr std::string_view directoryFailed = "Partial listing: directory read failed";
constexpr std::string_view absent = "Folder absent at inspection";
constexpr std::string_view unsupported = "Unavailable: permission, linked path or unsupported folder";
constexpr std::string_view unlistable = "Unable to list folder";

constexpr std::size_t maxLabelBytes = 512;

// The folder opened from "/" a component at a time, no link followed; on failure the errno of the failed step.
UniqueFd openFolder(const std::string& path, int& error) {
    if (path.empty() || path.front() != '/') {
        error = EINVAL;
        return {};
    }
    std::vector<std::string> components;
    // Empty components are dropped: "/a//b/" gives "a" and "b", since the piece between the
    // doubled slashes has no length.
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at) components.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    if (std::find(components.begin(), components.end(), "..") != components.end()) {
        error = EINVAL;
        return {};
    }
    UniqueFd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        error = errno;
        return {};
    }
    for (const std::string& component : components) {
        // O_NOFOLLOW guards just the last component of a path, so opening one component per call
        // is what makes it cover the whole path.
        UniqueFd next(::openat(folder.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            error = errno;
            return {};
        }
        folder = std::move(next);
    }
    return folder;
}

// Compares metadata, not contents. The change time is included because a program can set the
// modification time back after writing, and doing so updates the change time.
bool sameFile(const StatxRecord& a, const StatxRecord& b) {
    return a.size == b.size && a.modified == b.modified && a.changed == b.changed;
}

// The label of the launch configuration `name` in `folder`, or the note saying why there is none.
std::pair<std::optional<std::string>, std::string_view> readEntry(int folder, const char* name,
                                                                  std::int64_t byteLimit) {
    // A device or a pipe is never opened: opening one can have effects of its own.
    const auto entry = Statx::at(folder, name);
    // A symbolic link is let through to the open below, where O_NOFOLLOW makes it fail and gives
    // the linked-entry note.
    if (entry && !entry->isRegular() && !entry->isSymbolicLink()) return {std::nullopt, nonregular};
    // The name may lead elsewhere since the check above. O_NONBLOCK keeps the open from waiting on
    // a pipe, and O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd file(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file) return {std::nullopt, inaccessible};
    // Asked of the open descriptor, so the answers hold for the file that is read, whatever the
    // name leads to by now.
    const auto first = Statx::of(file.get());
    if (!first || !first->isRegular() || first->nlink != 1) return {std::nullopt, nonregular};
    if (first->size == 0 || first->size > static_cast<std::uint64_t>(byteLimit)) return {std::nullopt, badSize};

    // One byte of room past the size: a file that grew meanwhile shows as changed.
    std::string bytes(first->size + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return {std::nullopt, readFailed};
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    const auto second = Statx::of(file.get());
    // With a size of 100 the buffer holds 101 bytes: a file that grew can fill all 101, one that
    // shrank stops short of 100. A rewrite of equal length is left to the metadata comparison.
    if (filled != first->size || !second || !sameFile(*first, *second)) return {std::nullopt, changed};
    bytes.resize(filled);

    const auto plist = PropertyListValue::parse(bytes);
    const auto* dictionary = plist ? plist->dictionaryValue() : nullptr;
    const auto found = dictionary ? dictionary->find("Label") : PropertyListValue::Dictionary::const_iterator();
    if (!dictionary || found == dictionary->end()) return {std::nullopt, malformed};
    const std::string* label = found->second.stringValue();
    if (!label || label->empty() || label->size() > maxLabelBytes || !UnicodeText::isValidUTF8(*label) ||
        UnicodeText::containsControlCharacters(*label)) {
        return {std::nullopt, malformed};
    }
    return {*label, labelled};
}

bool isConfigurationName(std::string_view name) {
    constexpr std::string_view suffix = ".plist";
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// The folder's entries appended to `entries`; answers the coverage message.
std::string listFolder(const StartupFolder& folder, std::int64_t entryLimit, std::int64_t byteLimit,
                       std::vector<StartupEntry>& entries) {
    int error = 0;
    const UniqueFd handle = openFolder(folder.path, error);
    if (!handle) return std::string(error == ENOENT ? absent : unsupported);
    DirectoryStream stream(handle.get());
    if (!stream.isOpen()) return std::string(unlistable);

    std::int64_t count = 0;
    while (true) {
        const dirent* entry = stream.next();
        // The stream gives null both at its end and on failure; its error tells them apart.
        // Entries gathered before a failure stay in the list.
        if (!entry) return std::string(stream.error() == 0 ? listed : directoryFailed);
        const std::string_view name = entry->d_name;
        // Counted before the name filter, so other files use up the limit too. With a limit of 2,
        // a folder of two entries is listed in full; a third gives the partial message.
        if (++count > entryLimit) return "Partial listing: reached " + std::to_string(entryLimit) + "-entry limit";
        if (!isConfigurationName(name)) continue;
        auto [label, note] = readEntry(handle.get(), entry->d_name, byteLimit);
        entries.push_back(StartupEntry{folder, std::string(name), std::move(label), std::string(note)});
    }
}

}  // namespace

std::vector<StartupFolder> StartupFolder::standard(const std::string& root) {
    // Adds the slash that `root` lacks: "/" and an empty root both give "/Library/…", "/x" gives
    // "/x/Library/…". The home folder's path does not depend on `root`.
    const std::string shared = root.empty() || root.back() != '/' ? root + "/" : root;
    return {{homeDirectory().path + "/Library/LaunchAgents", "Your LaunchAgents"},
            {shared + "Library/LaunchAgents", "Shared LaunchAgents"},
            {shared + "Library/LaunchDaemons", "Shared LaunchDaemons"}};
}

std::string StartupEntry::displayName() const {
    std::u32string shown;
    for (const char32_t scalar : UnicodeText::scalars(filename)) {
        if (!UnicodeText::isControlOrFormat(scalar)) {
            shown.push_back(scalar);
            continue;
        }
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "\\u{%X}", static_cast<unsigned>(scalar));
        for (const char* c = escaped; *c; ++c) shown.push_back(static_cast<char32_t>(*c));
    }
    return UnicodeText::utf8(shown);
}

namespace StartupInspection {

StartupSnapshot inspect(const std::vector<StartupFolder>& folders, std::int64_t entryLimit, std::int64_t byteLimit) {
    // The lower bound of 1 also keeps the byte limit's later cast to an unsigned type from turning
    // a negative value into a huge one.
    entryLimit = std::clamp<std::int64_t>(entryLimit, 1, maxEntries);
    byteLimit = std::clamp<std::int64_t>(byteLimit, 1, maxBytes);
    StartupSnapshot snapshot;
    for (std::size_t i = 0; i < std::min(folders.size(), maxFolders); ++i) {
        std::string message = listFolder(folders[i], entryLimit, byteLimit, snapshot.entries);
        snapshot.coverage.push_back(StartupCoverage{folders[i], std::move(message)});
    }
    snapshot.date = std::chrono::system_clock::now();
    // Stable, so entries whose paths compare equal, such as those of a folder passed twice, keep
    // the order they were read in.
    std::stable_sort(snapshot.entries.begin(), snapshot.entries.end(),
                     [](const auto& a, const auto& b) { return UnicodeText::canonicalCompare(a.id(), b.id()) < 0; });
    return snapshot;
}

}  // namespace StartupInspection

}  // namespace sorvel
