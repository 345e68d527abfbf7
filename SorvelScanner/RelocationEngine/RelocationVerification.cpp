/*
 * Checks a copy in two passes. The first walks the copy into a fresh inventory and requires the
 * same set of paths as the source's. The second goes through those paths, comparing what the two
 * inventories recorded, then the attributes and bytes read through open descriptors, with one tree
 * cursor for each side. The first difference throws, so an inventory is returned only when every
 * comparison has passed.
 */
#include "RelocationVerification.h"

#include "RelocationText.h"
#include "RelocationTreeCursor.h"
#include "SorvelScanner/Duplicates/Sha256.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationContent.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "model/FileIdentity.h"
#include "platform/SaturatingMath.h"
#include "platform/Statx.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace sorvel::RelocationFiles {

namespace {

// The length of one read, 1 MiB. compareBytes reads this much without looking at the buffers'
// sizes, so both must be at least this long.
constexpr size_t block = size_t{1} << 20;

std::string mismatch(std::string_view name) {
    return quotedText("The copy doesn't match the original (", name, "). Your original is unchanged.");
}

// APFS dates must agree to the nanosecond and HFS dates to the second. For exFAT a gap of up to
// two seconds either way passes: 100 and 102 agree, 100 and 103 don't. The saturating subtraction
// keeps extreme dates from overflowing.
bool datesAgree(const RelocationEntry& a, const RelocationEntry& b, RelocationFormat format) {
    switch (format) {
    case RelocationFormat::apfs:
        return a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
    case RelocationFormat::hfs: return a.modifiedSeconds == b.modifiedSeconds;
    case RelocationFormat::exfat: break;
    }
    const std::int64_t drift = SaturatingMath::subtract(a.modifiedSeconds, b.modifiedSeconds);
    return drift >= -2 && drift <= 2;
}

// Names the smallest missing path, so the message doesn't depend on the order of the inventory. An
// empty result makes verifyCopy look the other way round, for a path only the copy has.
std::string firstMissing(const RelocationInventory& from, const RelocationInventory& in) {
    std::vector<std::string> missing;
    for (const auto& [path, entry] : from)
        if (!in.contains(path)) missing.push_back(path);
    return missing.empty() ? std::string() : *std::min_element(missing.begin(), missing.end());
}

// Without blocking: a pipe swapped in for a file would otherwise hold the check in open() beyond any Stop.
UniqueFd openForChecking(int folder, const std::string& name, std::string_view shown) {
    UniqueFd fd = RelocationContent::openRegular(folder, name);
    if (!fd) throw ReviewFailure(quotedText("", shown, " couldn't be opened for checking."));
    return fd;
}

// Fills the buffer unless the file ends first, since read() may return less than asked. Without
// the loop, short reads at different points in the two files would look like a difference. `count`
// below `length` means the end was reached; false means a read error.
bool readFully(int fd, char* buffer, size_t length, ssize_t& count) {
    count = 0;
    while (static_cast<size_t>(count) < length) {
        const ssize_t step = ::read(fd, buffer + count, length - static_cast<size_t>(count));
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) return false;
        if (step == 0) break;
        count += step;
    }
    return true;
}

// `left` and `right` are the two read buffers, reused for every file of one verification; `hash`, when given, takes
// the copy's bytes.
void compareBytes(int source, int copy, std::string_view name, const RelocationCancellation* cancellation,
                  const RelocationByteProgress& progress, std::vector<char>& left, std::vector<char>& right,
                  Sha256* hash) {
    // The copy's pages leave the cache (its file system was flushed), so what is compared is what the drive holds.
    ::posix_fadvise(copy, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL);
    const std::string shown(name);
    while (true) {
        // Asked once per block, so a large file can be stopped part-way.
        checkRelocationCancellation(cancellation);
        ssize_t a = 0, b = 0;
        if (!readFully(source, left.data(), block, a) || !readFully(copy, right.data(), block, b))
            throw ReviewFailure(quotedText("", name, " couldn't be read while checking."));
        // The counts are compared first, so memcmp only sees lengths both buffers hold. Unequal
        // counts also catch a file that grew or shrank since its size was recorded.
        if (a != b || std::memcmp(left.data(), right.data(), static_cast<size_t>(a)) != 0)
            throw ReviewFailure(
                quotedText("", name, " doesn't match its copy byte for byte. Your original is unchanged."));
        // Both counts are zero here, so the files ended together. A file of 2.5 MiB takes four
        // rounds: 1, 1, 0.5 and 0 MiB.
        if (a == 0) return;
        if (hash) hash->update({reinterpret_cast<const std::uint8_t*>(right.data()), static_cast<size_t>(b)});
        // Counts each compared byte once, though it was read from both sides.
        progress(a, shown);
    }
}

// Opens the folder from its parent, so the cursor doesn't have to enter it. A parent that can't be
// reached ends in the same exception as a folder that can't be opened.
std::map<std::string, std::string> folderAttributes(RelocationTreeCursor& cursor, const std::string& path) {
    const std::string name(relocationLastComponent(path));
    const int parent = cursor.folderOf(path);
    const UniqueFd folder(parent < 0 ? -1
                                     : ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) throw ReviewFailure(quotedText("", name, " couldn't be opened for checking."));
    return attributes(folder.get(), name);
}

}  // namespace

const std::set<std::string, std::less<>>& ignoredAttributeNames() {
    // Labels the system sets on every file by itself, different on each volume.
    static const std::set<std::string, std::less<>> names = {"security.selinux", "security.SMACK64", "system.nfs4_acl"};
    return names;
}

std::map<std::string, std::string> attributes(int fd, std::string_view shown) {
    const std::string text = quotedText("Extended attributes for ", shown, " couldn't be read.");
    std::map<std::string, std::string> result;
    ssize_t length = ::flistxattr(fd, nullptr, 0);
    // A file system without extended attributes counts as having none, so it still matches a file
    // that carries none.
    if (length < 0 && errno == ENOTSUP) return result;
    if (length < 0) throw ReviewFailure(text);
    std::vector<char> names(static_cast<size_t>(length));
    // A list that grew since its length was asked makes this call fail, and one that shrank
    // returns less; either way the check stops.
    if (length > 0 && ::flistxattr(fd, names.data(), names.size()) != length)
        throw ReviewFailure("Extended attributes changed while checking.");
    // The names lie back to back, each ended by a zero byte: "user.a" and "user.bc" take 15 bytes,
    // with starts at 0 and 7.
    for (size_t start = 0; start < names.size();) {
        const std::string name(names.data() + start);
        start += name.size() + 1;
        if (name.empty() || ignoredAttributeNames().contains(name)) continue;
        ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        std::string value(size > 0 ? static_cast<size_t>(size) : 0, '\0');
        // An empty value needs no second read and is kept as an empty string, so it still differs
        // from a missing attribute. A value that grew since its size was asked fails here; one
        // that shrank is cut to its new size below.
        if (size > 0) size = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (size < 0) throw ReviewFailure(text);
        value.resize(static_cast<size_t>(size));
        result.emplace(name, std::move(value));
    }
    return result;
}

RelocationInventory verifyCopy(const RelocationInventory& sourceInventory, const FileURL& source, const FileURL& copy,
                               RelocationFormat format, const RelocationCancellation* cancellation,
                               const RelocationByteProgress& progress, Modes modes, std::string_view marker,
                               Digests digests) {
    RelocationInventory copied;
    DeviceGuard device;
    auto check = [cancellation] { checkRelocationCancellation(cancellation); };
    FileIdentity::withParent(copy, [&](int parent, const std::string& name) {
        walk(parent, name, "", check, device, {}, copied, RelocationFilesProbe::driveCompanions(format), nullptr,
             marker);
    });
    // The sizes must be compared first: std::equal goes by the copy's length and would run past
    // the end of a shorter source inventory. Once this passes, a path of one inventory can be
    // looked up in the other.
    if (copied.size() != sourceInventory.size() ||
        !std::equal(copied.begin(), copied.end(), sourceInventory.begin(),
                    [](const auto& a, const auto& b) { return a.first == b.first; })) {
        // With "a" and "b" in the source and "a" and "c" in the copy, "b" is named.
        std::string name = firstMissing(sourceInventory, copied);
        if (name.empty()) name = firstMissing(copied, sourceInventory);
        throw ReviewFailure(mismatch(name));
    }

    // exFAT stores no Unix permissions, so modes are left out there whatever `modes` says.
    const bool strict = format != RelocationFormat::exfat;
    const bool compareModes = strict && modes == Modes::copied;
    // The cursors borrow these descriptors, so the roots are declared first and outlive them.
    UniqueFd sourceRoot = RelocationTreeCursor::openRoot(source), copyRoot = RelocationTreeCursor::openRoot(copy);
    RelocationTreeCursor from(sourceRoot.get()), to(copyRoot.get());
    std::vector<char> left(block), right(block);
    std::vector<std::string> paths = orderedPaths(sourceInventory);
    // The top folder's entry is stored under the empty path; putting it first has it checked along
    // with the rest.
    paths.insert(paths.begin(), std::string());
    for (const std::string& path : paths) {
        checkRelocationCancellation(cancellation);
        const RelocationEntry& original = sourceInventory.at(path);
        const RelocationEntry& made = copied.at(path);
        if (original.kind != made.kind) throw ReviewFailure(quotedText("", path, " was copied as the wrong type."));
        switch (original.kind) {
        case RelocationEntry::Kind::directory:
            if (compareModes && original.permissions != made.permissions)
                throw ReviewFailure(quotedText("Folder permissions for ", path, " didn't copy."));
            // A folder's attributes (a tag, a file manager's note) are the person's as much as a file's.
            if (path.empty() ? attributes(sourceRoot.get(), source.lastPathComponent()) !=
                                   attributes(copyRoot.get(), source.lastPathComponent())
                             : folderAttributes(from, path) != folderAttributes(to, path))
                throw ReviewFailure(quotedText("Extended attributes for ", path, " didn't copy."));
            continue;
        case RelocationEntry::Kind::symlink:
            // Compares the recorded targets as they stand; the link is neither opened nor
            // followed.
            if (original.linkTarget != made.linkTarget)
                throw ReviewFailure(quotedText("The link ", path, " points somewhere else in the copy."));
            continue;
        case RelocationEntry::Kind::file: break;
        }
        // The recorded values are compared before the file is opened, so a plain mismatch costs no
        // reading.
        if (original.size != made.size) throw ReviewFailure(quotedText("", path, " has a different size in the copy."));
        if (!datesAgree(original, made, format))
            throw ReviewFailure(quotedText("", path, " lost its modification date in the copy."));
        if (compareModes && original.permissions != made.permissions)
            throw ReviewFailure(quotedText("Permissions for ", path, " didn't copy."));
        // Each side has its own cursor, so finding the copy's folder can't close the source's.
        const int sourceFolder = from.folderOf(path), copyFolder = to.folderOf(path);
        const std::string name(relocationLastComponent(path));
        if (sourceFolder < 0 || copyFolder < 0)
            throw ReviewFailure(quotedText("", name, " couldn't be opened for checking."));
        UniqueFd a = openForChecking(sourceFolder, name, name), b = openForChecking(copyFolder, name, name);
        if (attributes(a.get(), name) != attributes(b.get(), name))
            throw ReviewFailure(quotedText("Extended attributes for ", path, " didn't copy."));
        std::optional<Sha256> hash;
        if (digests == Digests::kept) hash.emplace().start();
        compareBytes(a.get(), b.get(), name, cancellation, progress, left, right, hash ? &*hash : nullptr);
        // Reached only when the bytes matched, so the digest, taken from the copy's side, holds
        // for the source as read too.
        if (hash) copied.at(path).contentDigest = hash->hex();
    }
    return copied;
}

}  // namespace sorvel::RelocationFiles
