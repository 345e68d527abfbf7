// Moves SOURCE to DRIVE_FOLDER (a folder on an external drive) and back, timing each phase, one line each:
// "<phase> <seconds> s <bytes> bytes <MB/s> MB/s". The journals go to a temporary folder; afterwards the copy on the
// drive and the outdated original kept next to SOURCE are removed through the engine's own guards. SOURCE must then
// be as it was: every entry's kind, mode, owner, size (folders aside), link count, modification time to the nanosecond, link target,
// extended attributes and bytes are compared with what they were before the move. A failing phase or any difference
// is printed and the program exits 1.
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationRemoval.h"
#include "model/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;

// Turns a stream of progress reports into durations: a phase lasts from its first report until the
// next phase begins or close is called. With copy first reported at 1 s, verify at 4 s and close
// at 6 s, finished holds copy 3 s and verify 2 s.
struct Phases {
    std::map<RelocationProgress::Stage, Clock::time_point> started;
    Clock::time_point last = Clock::now();
    std::vector<std::pair<std::string, double>> finished;

    void stage(RelocationProgress::Stage stage, const char* name) {
        // Reports repeat within a stage, and only the first may start it. A stage reported again
        // after another has begun is ignored too, and its time counts towards the later one.
        if (started.contains(stage)) return;
        close(name);
        started[stage] = Clock::now();
    }
    void close(const char* next) {
        const auto now = Clock::now();
        // On the first call nothing is pending, so the time between construction and the first
        // stage is left out.
        if (!pending.empty()) finished.emplace_back(pending, std::chrono::duration<double>(now - last).count());
        pending = next;
        last = now;
    }
    std::string pending;
};

void print(const std::string& phase, double seconds, std::int64_t bytes) {
    // Megabytes are 10^6 bytes: 500,000,000 bytes in 4 s give 125.0 MB/s. A phase that moves no
    // data passes 0 bytes and shows a rate of 0, and a zero duration does not divide.
    const double rate = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
    std::printf("%-10s %9.3f s %14lld bytes %9.1f MB/s\n", phase.c_str(), seconds, static_cast<long long>(bytes), rate);
}

// An exception from the body passes straight through to main's handler, and no figure is printed
// for that phase. The body hands back results through what it captures.
double timed(const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The inode recorded in the journal goes along with the name, so that another entry now standing
// under that name can be told from the one the move made.
void removeRecorded(const FileURL& url, std::uint64_t inode) {
    FileIdentity::withParent(
        url, [&](int parent, const std::string& name) { RelocationFiles::removeIfSame(parent, name, inode, url); });
}

// What a person would call the tree: one line per entry, by relative path.
using Snapshot = std::map<std::string, std::string>;

// Uses the l variants of the calls, which read a symbolic link's own attributes rather than its
// target's. The 64 KiB buffers match the Linux limits for a name list and for one value.
std::string attributesOf(const std::string& path) {
    std::string names(65536, '\0');
    const ssize_t length = ::llistxattr(path.c_str(), names.data(), names.size());
    if (length < 0) return "(attributes unreadable)";
    names.resize(static_cast<size_t>(length));
    std::vector<std::string> sorted;
    // The list holds names that each end in a zero byte. With "user.a" and "user.b" it is 14 bytes
    // long, and start goes from 0 to 7 to 14, where the loop ends.
    for (size_t start = 0; start < names.size();) {
        const std::string name(names.c_str() + start);
        start += name.size() + 1;
        // Attributes under security. are left out of the comparison; security modules such as
        // SELinux keep their labels there.
        if (!name.empty() && !name.starts_with("security.")) sorted.push_back(name);
    }
    // The kernel promises no order for the list, so without sorting an unchanged set of attributes
    // could read as a change.
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const std::string& name : sorted) {
        std::string value(65536, '\0');
        const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(size < 0 ? 0 : static_cast<size_t>(size));
        // Only a hash of the value is kept. std::hash need not give the same result in another run
        // of the program, so snapshots can be compared only within one process.
        text += " " + name + "=" + std::to_string(std::hash<std::string>{}(value));
    }
    return text;
}

std::string contentsOf(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging should a pipe have taken the file's place since
    // lstat, and O_NOFOLLOW makes it fail on a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "(unreadable)";
    std::vector<char> buffer(size_t{1} << 20);
    std::size_t digest = 0;
    ssize_t count = 0;
    // Multiplying before mixing in the next block makes the order of the blocks count. The digest
    // also depends on where the reads split, so equal files compare equal only when they are read
    // in equal pieces.
    while ((count = ::read(fd, buffer.data(), buffer.size())) > 0)
        digest = digest * 1099511628211u ^ std::hash<std::string_view>{}(std::string_view(buffer.data(), count));
    ::close(fd);
    // The loop ends on 0 at the end of the file and on a negative count after a read error, so a
    // file read only in part is not given a digest.
    return count < 0 ? "(unreadable)" : std::to_string(digest);
}

Snapshot snapshot(const std::string& root) {
    Snapshot result;
    // A std::function captured by reference lets the lambda call itself for each entry of a
    // folder.
    const std::function<void(const std::string&, const std::string&)> visit = [&](const std::string& path,
                                                                                  const std::string& relative) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            // A failed lstat becomes part of the snapshot instead of ending it, so the entry still
            // shows up when the two trees are compared.
            result[relative] = "(missing)";
            return;
        }
        // The mode number holds both the entry's type and its permissions. Nanoseconds are written
        // without leading zeros, so 5 s and 7 ns reads "5.7"; the text is meant for comparison,
        // not for reading as a decimal.
        std::string line = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + ":" +
                           std::to_string(status.st_gid) + " " +
                           // A folder's size is its file system's bookkeeping, not the user's content.
                           (S_ISDIR(status.st_mode) ? std::string("-") : std::to_string(status.st_size)) + " " +
                           std::to_string(status.st_nlink) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                           std::to_string(status.st_mtim.tv_nsec) + attributesOf(path);
        if (S_ISLNK(status.st_mode)) {
            // readlink adds no terminator and returns the length, so the buffer is cut down to
            // that length afterwards.
            std::string target(PATH_MAX + 1, '\0');
            const ssize_t count = ::readlink(path.c_str(), target.data(), target.size());
            target.resize(count < 0 ? 0 : static_cast<size_t>(count));
            line += " -> " + target;
        } else if (S_ISREG(status.st_mode)) {
            line += " " + contentsOf(path);
        }
        // Stored before descending, because a listing error is appended to this same line later.
        // The root itself has the empty path as its key.
        result[relative] = line;
        // Since lstat does not follow links, a link to a folder stops here, and links cannot lead
        // the walk outside the tree or round in a circle.
        if (!S_ISDIR(status.st_mode)) return;
        std::error_code error;
        // When the folder cannot be opened, the error code is set and the iterator equals the end,
        // so the loop body does not run.
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            const std::string name = entry.path().filename().string();
            // Directly under the root the name stands alone, so paths read "a" and then "a/b",
            // without a leading slash.
            visit(path + "/" + name, relative.empty() ? name : relative + "/" + name);
        }
        if (error) result[relative] += " (unlistable)";
    };
    visit(root, "");
    return result;
}

// The entries that differ, one line each; empty when the trees are the same.
std::vector<std::string> differences(const Snapshot& before, const Snapshot& after) {
    // Two passes are needed: the first walks the old tree and finds missing and altered entries,
    // the second finds those that exist only in the new one.
    std::vector<std::string> found;
    for (const auto& [path, line] : before) {
        auto now = after.find(path);
        if (now == after.end())
            found.push_back("gone: /" + path);
        else if (now->second != line)
            found.push_back("changed: /" + path + "\n  before " + line + "\n  after  " + now->second);
    }
    for (const auto& [path, line] : after)
        if (!before.contains(path)) found.push_back("added: /" + path);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: relocation_bench SOURCE DRIVE_FOLDER\n");
        return 2;
    }
    // Relative arguments are resolved against the working directory, and "." and ".." are removed
    // from the text alone: /data/x/../photos becomes /data/photos. Symbolic links in the path are
    // not resolved.
    const FileURL source(std::filesystem::absolute(argv[1]).lexically_normal().string(), true);
    const FileURL driveFolder(std::filesystem::absolute(argv[2]).lexically_normal().string(), true);
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array. From
    // then on it holds the folder's path, used for the journals, the messages and the final
    // removal.
    char pattern[] = "/tmp/relocation-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("relocation_bench: mkdtemp");
        return 1;
    }
    const FileURL journals(pattern, true);
    // Names the step in progress for the handler below, so it has to be set before each step
    // begins.
    const char* phase = "inventory";
    // Has to be taken before the first step that can touch SOURCE. It reads each regular file's
    // contents, which can leave them in the page cache and make the copy faster than one from a
    // cold disk.
    const Snapshot before = snapshot(source.path);
    try {
        const FilePolicy policy({}, {}, FileURL(std::filesystem::path(pattern).string() + "/home", true));
        RelocationInventory inventory;
        print("inventory", timed([&] { inventory = RelocationFilesProbe::inventory(source); }), 0);
        std::printf("entries    %zu\n", inventory.size());

        phase = "plan";
        // Each step that returns a journal replaces this one, and the next step works from it, so
        // the steps cannot be reordered or go on with an older copy.
        RelocationJournal journal;
        print("plan", timed([&] { journal = Relocation::plan(source, driveFolder, policy); }), 0);
        const std::int64_t bytes = journal.bytes;

        phase = "copy";
        Phases copying;
        journal = Relocation::copy(journal, journals, nullptr, [&](const RelocationProgress& progress) {
            if (progress.stage == RelocationProgress::Stage::copying) copying.stage(progress.stage, "copy");
            if (progress.stage == RelocationProgress::Stage::verifying) copying.stage(progress.stage, "verify");
            if (progress.stage == RelocationProgress::Stage::checking) copying.stage(progress.stage, "check");
        });
        // Ends the last reported stage, which no later stage would close; without this its time
        // would be missing from the list.
        copying.close("");
        double copyAndVerify = 0;
        for (const auto& [name, seconds] : copying.finished) {
            // The check gets no byte count and stays out of the sum. For 1,000,000,000 bytes, a
            // copy of 3 s and a verify of 2 s make a combined line of 5 s and 200.0 MB/s.
            print(name, seconds, name == "check" ? 0 : bytes);
            if (name != "check") copyAndVerify += seconds;
        }
        print("copy+verify", copyAndVerify, bytes);

        phase = "switch";
        print("switch", timed([&] { journal = Relocation::activate(journal, journals, std::nullopt); }), 0);

        phase = "move back";
        print("move back", timed([&] { journal = Relocation::moveBack(journal, journals); }), bytes);

        phase = "clean-up";
        // Each validation stands directly before its removal, so an exception from it leaves the
        // folder concerned in place. The outdated original goes first, then the copy on the drive.
        Relocation::validateRetirement(journal);
        removeRecorded(journal.backup, *journal.backupRootInode);
        Relocation::validateCopyRemoval(journal, journals);
        removeRecorded(journal.destination, *journal.destinationRootInode);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "relocation_bench: %s failed: %s\n", phase, error.what());
        // Returning here skips the removal of the temporary folder, so the journals stay available
        // for finding out how far the move got.
        std::fprintf(stderr, "relocation_bench: the move's record is kept in %s\n", pattern);
        return 1;
    }
    // Taken after the clean-up, so damage done to SOURCE by the removals would show as well as
    // damage from the move itself.
    const std::vector<std::string> changed = differences(before, snapshot(source.path));
    if (!changed.empty()) {
        std::fprintf(stderr, "relocation_bench: SOURCE is not as it was after the move back (%zu entries differ):\n",
                     changed.size());
        // Lists at most 20 entries; the line above gives the full number.
        for (size_t i = 0; i < changed.size() && i < 20; ++i) std::fprintf(stderr, "  %s\n", changed[i].c_str());
        std::fprintf(stderr, "relocation_bench: the move's record is kept in %s\n", pattern);
        return 1;
    }
    // Reached only when all steps succeeded and the trees match, so the journals are no longer
    // needed.
    std::filesystem::remove_all(pattern);
    return 0;
}
