/*
 * Turns archive bytes held in memory into a filled staging folder, or into an exception with the
 * folder removed again. The folder is made first and kept open as a descriptor; the reader loop
 * then checks an entry's name, walks to its parent folder from that descriptor, and creates the
 * entry there under its last name component. The name checks are purely textual, while the walk
 * catches what text cannot show, such as a parent that an earlier entry made a symbolic link. One
 * running byte total covers the file contents of the whole archive.
 */
#include "UpdateArchive.h"

#include "SorvelApp/Updates/Logic/UpdateError.h"
#include "platform/UniqueFd.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

namespace sorvel::UpdateArchive {

namespace {

// Drops empty and "." parts, so "./bin//x" gives "bin" and "x"; ".." is kept for the callers to
// judge. The views point into the text behind `path`, which must outlive them.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

[[noreturn]] void refuse(const std::string& why) { throw UpdateError("The update was refused: " + why + "."); }

// Opens (creating when asked) each folder of `parts` below `root` without following links.
UniqueFd openFolder(int root, const std::vector<std::string_view>& parts, std::size_t count) {
    // A duplicate, so the result can be closed by its owner while `root` stays open. With a count
    // of 0 it is the root folder itself.
    UniqueFd current(::dup(root));
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name(parts[i]);
        ::mkdirat(current.get(), name.c_str(), 0755);
        // The result of mkdirat is not looked at, because a folder that already exists is fine:
        // this open decides. O_NOFOLLOW with O_DIRECTORY makes it fail on a link or file unpacked
        // earlier under that name.
        UniqueFd next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) refuse("an entry lies below something that is not a folder");
        current = std::move(next);
    }
    return current;
}

void writeEntryFile(archive* reader, int folder, const std::string& name, mode_t mode, std::uint64_t& total) {
    // O_EXCL makes a second entry of the same name fail instead of overwriting the first. The mode
    // stays 0600 until the content is complete.
    UniqueFd file(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) refuse("an entry could not be written");
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) refuse("the archive is damaged");
        // Counted before the write, so the block that crosses the limit is not written.
        total += size;
        if (total > maximumUnpackedBytes) refuse("the archive is too large");
        // Blocks carry their own offset, since a sparse file leaves gaps between them. A short
        // write counts as a failure too.
        if (::pwrite(file.get(), block, size, offset) != static_cast<ssize_t>(size))
            refuse("an entry could not be written");
    }
    // Only the permission bits the user has anyway: no set-user or set-group identity.
    ::fchmod(file.get(), (mode & 0100) != 0 ? 0755 : 0644);
}

void unpackInto(std::string_view bytes, int root) {
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    // libarchive recognises just the formats and filters enabled here; a zip file, for example, is
    // refused when it is opened.
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_zstd(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) refuse("it is no archive");
    std::uint64_t total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) refuse("the archive is damaged");
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName != nullptr ? rawName : "";
        if (!isContainedName(name)) refuse("an entry names a place outside the update");
        const auto parts = components(name);
        const UniqueFd parent = openFolder(root, parts, parts.size() - 1);
        const std::string last(parts.back());
        // Comes before the type switch, because a hard link names an existing file and brings no
        // content of its own to write. Its target is looked up from the root, not from the link's
        // folder, and must have been unpacked by an earlier entry.
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            if (!isContainedName(hardlink)) refuse("a link points outside the update");
            const auto targetParts = components(hardlink);
            const UniqueFd targetFolder = openFolder(root, targetParts, targetParts.size() - 1);
            if (::linkat(targetFolder.get(), std::string(targetParts.back()).c_str(), parent.get(), last.c_str(), 0) !=
                0) {
                refuse("a link could not be made");
            }
            continue;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            // The folder may exist already, made by openFolder as the parent of an earlier entry.
            if (::mkdirat(parent.get(), last.c_str(), 0755) != 0 && errno != EEXIST)
                refuse("a folder could not be made");
            break;
        case AE_IFREG: writeEntryFile(reader.get(), parent.get(), last, archive_entry_perm(entry), total); break;
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !isContainedLink(name, target)) refuse("a link points outside the update");
            if (::symlinkat(target, parent.get(), last.c_str()) != 0) refuse("a link could not be made");
            break;
        }
        default: refuse("it holds an entry that is neither a file, a folder nor a link");
        }
    }
}

}  // namespace

bool isContainedName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    const auto parts = components(name);
    // "." has no components left and is refused, which lets unpackInto use parts.back() and
    // parts.size() - 1 without a further test.
    if (parts.empty()) return false;
    for (const auto part : parts) {
        if (part == "..") return false;
    }
    return true;
}

bool isContainedLink(std::string_view linkName, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    // Needs a link name with at least one component, as isContainedName has established in
    // unpackInto. The link's own name is dropped because a target counts from the folder that
    // holds the link.
    auto parts = components(linkName);
    parts.pop_back();
    std::size_t depth = parts.size();
    // The depth is tested at each step, not just at the end. For "a/link" with target
    // "b/../../../c" it starts at 1, goes to 2, 1 and 0, and the third ".." refuses it.
    for (const auto part : components(target)) {
        if (part == "..") {
            if (depth == 0) return false;
            --depth;
        } else {
            ++depth;
        }
    }
    return true;
}

std::string unpack(std::string_view archiveBytes, const std::string& parent) {
    // mkdtemp replaces the six X characters in place, so `folder` then holds the real path.
    std::string folder = parent + "/.sorvel-update-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) throw UpdateError("The update could not be unpacked.");
    try {
        const UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!root) throw UpdateError("The update could not be unpacked.");
        unpackInto(archiveBytes, root.get());
        // Private while it was filled; an ordinary installation folder now that it is complete.
        ::fchmod(root.get(), 0755);
    } catch (...) {
        removeTree(folder);
        throw;
    }
    return folder;
}

void removeTree(const std::string& path) {
    // Errors are dropped, so a failed removal does not hide the exception that unpack is about to
    // rethrow.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace sorvel::UpdateArchive
