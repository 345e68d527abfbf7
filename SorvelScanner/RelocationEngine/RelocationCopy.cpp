#include "RelocationCopy.h"

#include "RelocationText.h"
#include "RelocationTreeCursor.h"
#include "RelocationVerification.h"
#include "SorvelScanner/Duplicates/Sha256.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "model/FileIdentity.h"
#include "platform/Statx.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace sorvel::RelocationFiles {

namespace {

constexpr size_t chunk = size_t{8} << 20;

std::string failure(std::string_view path, int error) {
    return quotedText("Couldn't copy ", path, ": " + std::string(std::strerror(error)) + ".");
}

std::string unwritten(std::string_view name, int error) {
    return quotedText("Couldn't write everything to ", name, ": " + std::string(std::strerror(error)) + ".");
}

// A file system served by a program (exFAT through FUSE here) hears of no syncfs: each entry must be flushed
// through its own descriptor.
bool servedByProgram(int descriptor) {
    struct statfs system {};
    return ::fstatfs(descriptor, &system) == 0 && system.f_type == FUSE_SUPER_MAGIC;
}

// Flushes one written entry when its file system needs that.
void flushEntry(int descriptor, bool needed, std::string_view shown) {
    if (needed && ::fsync(descriptor) != 0 && errno != EINVAL) throw ReviewFailure(unwritten(shown, errno));
}

struct Metadata {
    RelocationFormat format;
    Modes modes = Modes::copied;
    // exFAT keeps no owner or mode: failures to set them are expected there. (Attributes it cannot keep either, so
    // planning refuses an item that has any: one met here all the same fails the copy.)
    bool strict() const { return format != RelocationFormat::exfat; }
};

// Attributes a file system may refuse to hand over or take (security labels, trusted data) without the
// copy losing anything the user made.
bool optionalAttribute(std::string_view name, int error) {
    const bool systemSpace = !name.starts_with("user.");
    return systemSpace && (error == EPERM || error == ENOTSUP || error == EACCES);
}

void copyAttributes(int from, int to, std::string_view path, const Metadata& metadata) {
    ssize_t length = ::flistxattr(from, nullptr, 0);
    if (length < 0) {
        if (errno == ENOTSUP) return;
        throw ReviewFailure(failure(path, errno));
    }
    std::vector<char> names(static_cast<size_t>(length));
    length = length == 0 ? 0 : ::flistxattr(from, names.data(), names.size());
    if (length < 0) throw ReviewFailure(failure(path, errno));
    std::vector<char> value;
    for (size_t start = 0; start < static_cast<size_t>(length);) {
        const std::string name(names.data() + start);
        start += name.size() + 1;
        if (name.empty()) continue;
        ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size >= 0) {
            value.resize(static_cast<size_t>(size));
            size = size == 0 ? 0 : ::fgetxattr(from, name.c_str(), value.data(), value.size());
        }
        if (size < 0) {
            if (optionalAttribute(name, errno)) continue;
            throw ReviewFailure(failure(path, errno));
        }
        // The system's own labels aside, an attribute the copy cannot take is lost: the copy fails rather than drop it.
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0 &&
            !ignoredAttributeNames().contains(name) && (!metadata.strict() || !optionalAttribute(name, errno)))
            throw ReviewFailure(failure(path, errno));
    }
}

// Owner, attributes, mode (after the owner: a change of owner clears set-user-ID) and times, in that order.
void applyMetadata(int from, int to, const StatxRecord& status, std::string_view path, const Metadata& metadata) {
    if (::fchown(to, status.uid, status.gid) != 0 && metadata.strict() && errno != EPERM)
        throw ReviewFailure(failure(path, errno));
    copyAttributes(from, to, path, metadata);
    if (metadata.modes == Modes::copied && ::fchmod(to, status.mode & 07777) != 0 && metadata.strict())
        throw ReviewFailure(failure(path, errno));
    const timespec times[2] = {{status.accessed.seconds, status.accessed.nanoseconds},
                               {status.modified.seconds, status.modified.nanoseconds}};
    if (::futimens(to, times) != 0) throw ReviewFailure(failure(path, errno));
}

class DataCopy {
public:
    // `buffer` is used when the kernel cannot copy between the two file systems; one serves a whole tree.
    // `hash`, when given, takes every byte written, a hole's as zeros: then the data passes through `buffer`.
    DataCopy(int from, int to, std::string_view path, const RelocationCancellation* cancellation,
             const std::function<void(std::int64_t)>& copied, std::vector<char>& buffer, bool& useKernelCopy,
             Sha256* hash)
        : from_(from),
          to_(to),
          path_(path),
          cancellation_(cancellation),
          copied_(copied),
          useKernelCopy_(useKernelCopy),
          buffer_(buffer),
          hash_(hash) {}

    // The data segments of the source, holes skipped, then the size set: a trailing hole stays a hole.
    void run(std::int64_t size) {
        off_t position = 0;
        while (position < size) {
            off_t data = ::lseek(from_, position, SEEK_DATA);
            if (data < 0 && errno == ENXIO) break;
            if (data < 0) data = position;  // no hole support: all data
            off_t hole = ::lseek(from_, data, SEEK_HOLE);
            if (hole < 0 || hole > size) hole = static_cast<off_t>(size);
            hashZeros(data - position);
            segment(data, hole);
            position = hole;
        }
        hashZeros(static_cast<off_t>(size) - position);
        if (::ftruncate(to_, static_cast<off_t>(size)) != 0) throw ReviewFailure(failure(path_, errno));
    }

private:
    void segment(off_t start, off_t end) {
        while (start < end) {
            checkRelocationCancellation(cancellation_);
            const size_t length = static_cast<size_t>(std::min<off_t>(end - start, static_cast<off_t>(chunk)));
            ssize_t done = -1;
            if (useKernelCopy_ && !hash_) {
                loff_t in = start, out = start;
                done = ::copy_file_range(from_, &in, to_, &out, length, 0);
                if (done < 0 &&
                    (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
                    useKernelCopy_ = false;
                    continue;
                }
            } else {
                done = copyThroughBuffer(start, length);
            }
            if (done < 0) throw ReviewFailure(failure(path_, errno));
            if (done == 0) throw ReviewFailure(failure(path_, ENODATA));  // shrank while being copied
            start += done;
            copied_(start);
        }
    }

    ssize_t copyThroughBuffer(off_t start, size_t length) {
        if (buffer_.empty()) buffer_.resize(size_t{1} << 20);
        const ssize_t count = ::pread(from_, buffer_.data(), std::min(length, buffer_.size()), start);
        if (count <= 0) return count;
        if (hash_) hash_->update({reinterpret_cast<const std::uint8_t*>(buffer_.data()), static_cast<size_t>(count)});
        for (ssize_t written = 0; written < count;) {
            const ssize_t step =
                ::pwrite(to_, buffer_.data() + written, static_cast<size_t>(count - written), start + written);
            if (step < 0) return step;
            written += step;
        }
        return count;
    }

    void hashZeros(off_t length) {
        static const std::vector<std::uint8_t> zeros(size_t{1} << 20);
        for (; hash_ && length > 0; length -= std::min<off_t>(length, static_cast<off_t>(zeros.size())))
            hash_->update(
                {zeros.data(), static_cast<size_t>(std::min<off_t>(length, static_cast<off_t>(zeros.size())))});
    }

    int from_, to_;
    std::string_view path_;
    const RelocationCancellation* cancellation_;
    const std::function<void(std::int64_t)>& copied_;
    bool& useKernelCopy_;  // the kernel copies between these two file systems (learnt once per tree)
    std::vector<char>& buffer_;
    Sha256* hash_;
};

class TreeCopy {
public:
    TreeCopy(const RelocationInventory& inventory, const FileURL& source, const FileURL& destination,
             RelocationFormat format, const RelocationCancellation* cancellation,
             const RelocationByteProgress& progress, Modes modes, RelocationCopyLog* log)
        : inventory_(inventory),
          source_(source),
          sourceRoot_(RelocationTreeCursor::openRoot(source)),
          destinationRoot_(RelocationTreeCursor::openRoot(destination)),
          metadata_{format, modes},
          cancellation_(cancellation),
          progress_(progress),
          log_(log),
          flushEach_(destinationRoot_ && servedByProgram(destinationRoot_.get())),
          digests_(log && !metadata_.strict()) {}

    void run() {
        const std::vector<std::string> paths = orderedPaths(inventory_);
        RelocationTreeCursor from(sourceRoot_.get()), to(destinationRoot_.get());
        for (const std::string& path : paths) {
            checkRelocationCancellation(cancellation_);
            const RelocationEntry& entry = inventory_.at(path);
            const int sourceFolder = from.folderOf(path);
            const int destinationFolder = to.folderOf(path);
            if (sourceFolder < 0) throw ReviewFailure(failure(path, errno));
            if (destinationFolder < 0) throw ReviewFailure(onDrive("Couldn't create ", path, errno));
            const std::string name(relocationLastComponent(path));
            if (log_) log_->begin(path, entry.kind);
            switch (entry.kind) {
            case RelocationEntry::Kind::directory:
                if (::mkdirat(destinationFolder, name.c_str(), 0700) != 0)
                    throw ReviewFailure(onDrive("Couldn't create ", path, errno));
                break;
            case RelocationEntry::Kind::symlink: copyLink(sourceFolder, destinationFolder, name, path, entry); break;
            case RelocationEntry::Kind::file: copyFile(sourceFolder, destinationFolder, name, path, entry); break;
            }
            if (log_ && entry.kind != RelocationEntry::Kind::file) logWritten(destinationFolder, name, path, entry);
        }
        // Folder details last, deepest first, so that creating entries inside does not undo them.
        for (auto path = paths.rbegin(); path != paths.rend(); ++path)
            if (inventory_.at(*path).kind == RelocationEntry::Kind::directory) copyFolderDetails(*path, from, to);
        if (auto top = inventory_.find("");
            top != inventory_.end() && top->second.kind == RelocationEntry::Kind::directory)
            copyFolderDetails("", from, to);
    }

private:
    static std::string onDrive(std::string_view what, std::string_view path, int error) {
        return quotedText(what, path, " on the drive: " + std::string(std::strerror(error)) + ".");
    }

    // What the entry just made is now, for the log; one that cannot be looked at is left as begun.
    // `digest`: of the bytes written, where the drive's inode numbers do not last.
    void logWritten(int folder, const std::string& name, const std::string& path, const RelocationEntry& entry,
                    std::optional<std::string> digest = std::nullopt) {
        const auto status = Statx::at(folder, name);
        if (!status) return;
        RelocationEntry written = entryOf(*status);
        if (entry.kind == RelocationEntry::Kind::symlink) written.linkTarget = entry.linkTarget.value_or("");
        written.contentDigest = std::move(digest);
        log_->end(path, written);
    }

    void copyLink(int from, int to, const std::string& name, const std::string& path, const RelocationEntry& entry) {
        if (::symlinkat(entry.linkTarget.value_or("").c_str(), to, name.c_str()) != 0)
            throw ReviewFailure(onDrive("Couldn't create the link ", path, errno));
        if (auto status = Statx::at(from, name)) {
            ::fchownat(to, name.c_str(), status->uid, status->gid, AT_SYMLINK_NOFOLLOW);
            const timespec times[2] = {{status->accessed.seconds, status->accessed.nanoseconds},
                                       {status->modified.seconds, status->modified.nanoseconds}};
            ::utimensat(to, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }

    void copyFile(int from, int to, const std::string& name, const std::string& path, const RelocationEntry& entry) {
        // Without O_NONBLOCK a pipe swapped in for the file would hold the copy in open() beyond any Stop.
        UniqueFd input(::openat(from, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        if (!input) throw ReviewFailure(failure(path, errno));
        const auto status = Statx::of(input.get());
        if (!status || !status->isRegular()) throw ReviewFailure(failure(path, status ? EINVAL : errno));
        std::int64_t reported = 0;
        auto report = [&](std::int64_t copied) {
            if (copied - reported >= progressStep) {
                progress_(copied - reported, name);
                reported = copied;
            }
        };
        if (status->nlink > 1 && linkToEarlierCopy(to, name, path, *status)) {
            if (log_) logWritten(to, name, path, entry);
            progress_(entry.size - reported, name);
            return;
        }
        UniqueFd output(
            ::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
        if (!output) throw ReviewFailure(failure(path, errno));
        const std::function<void(std::int64_t)> copied = report;
        std::optional<Sha256> hash;
        if (digests_) hash.emplace().start();
        DataCopy(input.get(), output.get(), path, cancellation_, copied, buffer_, useKernelCopy_,
                 hash ? &*hash : nullptr)
            .run(static_cast<std::int64_t>(status->size));
        checkRelocationCancellation(cancellation_);
        applyMetadata(input.get(), output.get(), *status, path, metadata_);
        flushEntry(output.get(), flushEach_, path);
        if (status->nlink > 1) firstCopies_.emplace(status->inode, path);
        // Logged as written before anyone hears of it: a stop from the progress report leaves it finished.
        if (log_) logWritten(to, name, path, entry, hash ? std::optional(hash->hex()) : std::nullopt);
        progress_(entry.size - reported, name);
    }

    // A second name of a file already copied becomes a second name of its copy.
    bool linkToEarlierCopy(int to, const std::string& name, const std::string& path, const StatxRecord& status) {
        auto first = firstCopies_.find(status.inode);
        if (first == firstCopies_.end()) return false;
        if (!metadata_.strict())
            throw ReviewFailure(quotedText("", path, " is a hard link, which exFAT drives can't hold."));
        const std::string& earlier = first->second;
        const size_t slash = earlier.rfind('/');
        UniqueFd folder = RelocationTreeCursor::openFolder(
            destinationRoot_.get(),
            slash == std::string::npos ? std::string_view() : std::string_view(earlier).substr(0, slash));
        if (!folder) throw ReviewFailure(failure(path, errno));
        const std::string earlierName(relocationLastComponent(earlier));
        if (::linkat(folder.get(), earlierName.c_str(), to, name.c_str(), 0) != 0)
            throw ReviewFailure(failure(path, errno));
        return true;
    }

    // Through the cursors, which go up the tree as the folders come deepest first.
    void copyFolderDetails(const std::string& path, RelocationTreeCursor& fromCursor, RelocationTreeCursor& toCursor) {
        const int from = fromCursor.folder(path);
        const int to = toCursor.folder(path);
        const std::string shown = path.empty() ? source_.lastPathComponent() : path;
        const std::string text = quotedText("Couldn't copy folder details for ", shown, ".");
        if (from < 0 || to < 0) throw ReviewFailure(text);
        const auto status = Statx::of(from);
        if (!status) throw ReviewFailure(text);
        try {
            applyMetadata(from, to, *status, shown, metadata_);
        } catch (const ReviewFailure&) {
            throw ReviewFailure(text);
        }
        flushEntry(to, flushEach_, shown);
    }

    const RelocationInventory& inventory_;
    const FileURL& source_;
    UniqueFd sourceRoot_, destinationRoot_;
    Metadata metadata_;
    const RelocationCancellation* cancellation_;
    const RelocationByteProgress& progress_;
    RelocationCopyLog* log_;
    std::map<std::uint64_t, std::string> firstCopies_;  // inode of a linked source file → its first copy's path
    std::vector<char> buffer_;
    bool useKernelCopy_ = true;
    bool flushEach_;
    bool digests_;  // the log records what each file's bytes were (a drive whose inode numbers do not last)
};

}  // namespace

void copyTree(const RelocationInventory& inventory, const FileURL& source, const FileURL& destination,
              RelocationFormat destinationFormat, const RelocationCancellation* cancellation,
              const RelocationByteProgress& progress, Modes modes, RelocationCopyLog* log) {
    TreeCopy(inventory, source, destination, destinationFormat, cancellation, progress, modes, log).run();
}

void flush(const FileURL& url) {
    UniqueFd fd(::open(url.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY));
    if (!fd || ::syncfs(fd.get()) != 0) throw ReviewFailure(unwritten(url.lastPathComponent(), errno));
    flushEntry(fd.get(), servedByProgram(fd.get()), url.lastPathComponent());
}

}  // namespace sorvel::RelocationFiles
