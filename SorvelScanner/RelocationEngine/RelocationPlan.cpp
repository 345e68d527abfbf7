// Planning a move: the item, the drive, every entry inside, the names the drive can hold and its free space
// checked, the copy's and the kept original's names chosen. Nothing is written.
#include "RelocationEligibility.h"
#include "RelocationEngine.h"
#include "RelocationNesting.h"
#include "RelocationSteps.h"
#include "RelocationText.h"
#include "RelocationVerification.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "model/FileIdentity.h"
#include "platform/SaturatingMath.h"
#include "platform/ByteCountFormatter.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace sorvel::Relocation {

// exFAT keeps no extended attributes (a download's origin, a desktop's tags, a file manager's notes): an entry that
// has one, the system's own labels aside, stays on this Mac rather than lose it on the way.
static void refuseAttributes(const FileURL& source, const std::string& path) {
    // An empty path stands for the item itself, so its own place and name are used instead of
    // appending nothing.
    const std::string where = path.empty() ? source.path : source.appending(path).path;
    const std::string shown = path.empty() ? source.lastPathComponent() : path;
    std::vector<char> names(4096);
    ssize_t length = -1;
    // The call reads a link's own attributes, not its target's. ERANGE means the list outgrew the
    // buffer, which then doubles (4096, 8192 and so on) until the list fits; any other error ends
    // the loop with a negative length.
    while ((length = ::llistxattr(where.c_str(), names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 2);
    // A file system without extended attributes has none to lose, so this counts as a clean
    // result; every other failure refuses the move, since an unread attribute could be dropped
    // unnoticed.
    if (length < 0 && errno == ENOTSUP) return;
    if (length < 0) throw ReviewFailure(quotedText("Extended attributes for ", shown, " couldn't be read."));
    // The list is names back to back, each closed by a zero byte. For "user.a" and "user.bc" the
    // length is 15, and start goes 0, 7, 15.
    for (size_t start = 0; start < static_cast<size_t>(length);) {
        const std::string name(names.data() + start);
        start += name.size() + 1;
        if (name.empty() || RelocationFiles::ignoredAttributeNames().contains(name)) continue;
        throw ReviewFailure(quotedText(
            "", shown, " has extended attributes (" + name + "), which exFAT drives can't keep. Use an APFS drive."));
    }
}

// The walk of planning and of the copy step's second look: every entry checked as it is met.
static RelocationInventory checkedInventory(const FileURL& source, bool app, std::optional<RelocationFormat> format,
                                            const RelocationCancellation* cancellation) {
    const std::uint32_t owner = ::getuid();
    RelocationInventory inventory;
    RelocationFiles::DeviceGuard device;
    // Runs for each entry during the walk. A throw from here leaves the walk at once, so the first
    // entry that can't be moved decides the message the user sees.
    auto visit = [&](const std::string& path, const std::string& name, const StatxRecord& status) {
        RelocationEligibility::checkEntry(path, name, status, owner, app);
        // The remaining checks concern exFAT alone; an absent format compares unequal to it and
        // stops here too.
        if (format != RelocationFormat::exfat) return;
        if (!status.isSymbolicLink()) refuseAttributes(source, path);
        if (path.empty()) return;
        if (status.isSymbolicLink())
            throw ReviewFailure(quotedText("", path, " is a link, which exFAT drives can't hold. Use an APFS drive."));
        // The link count covers names outside the item as well, so a file with a single name in
        // this tree is refused if another name for it exists elsewhere on the volume.
        if (status.isRegular() && status.nlink > 1)
            throw ReviewFailure(
                quotedText("", path, " is a hard link, which exFAT drives can't hold. Use an APFS drive."));
        // On such a drive a Mac keeps an entry's extra information in "._<name>" beside it: a file of the user's under
        // such a name could not be told from the drive's own.
        if (status.isRegular() && name.starts_with("._"))
            throw ReviewFailure(quotedText("", path,
                                           " is named like the files in which exFAT drives keep extra information. "
                                           "Rename it, or use an APFS drive."));
    };
    auto check = [cancellation] { checkRelocationCancellation(cancellation); };
    FileIdentity::withParent(source, [&](int parent, const std::string& name) {
        RelocationFiles::walk(parent, name, "", check, device, visit, inventory, RelocationFiles::Companions::source);
    });
    return inventory;
}

// Splits at the last dot: "a.tar.gz" gives "a.tar" and "gz". A name without a dot, with its last
// dot in front (".config") or at the end ("notes.") stays whole, with an empty extension.
static std::pair<std::string, std::string> splitExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// A twentieth of the size, but at least 64 MiB. The two meet at 1280 MiB: 1 GiB gets 64 MiB, 10
// GiB gets 512 MiB.
std::int64_t freeSpaceMargin(std::int64_t bytes) { return std::max<std::int64_t>(std::int64_t{64} << 20, bytes / 20); }

// Only regular files count; folders and links add nothing. Planning and moving back both size
// their free space check with this sum.
std::int64_t fileBytes(const RelocationInventory& inventory) {
    std::int64_t bytes = 0;
    for (const auto& [path, entry] : inventory)
        if (entry.kind == RelocationEntry::Kind::file) bytes = SaturatingMath::addBytes(bytes, entry.size);
    return bytes;
}

std::int64_t measure(const FileURL& url) { return fileBytes(RelocationFilesProbe::inventory(url)); }

// The comparison is strict: 1 GiB needs more than 1088 MiB available. Because the margin is never
// zero, an available value of 0, which moving back passes when the space can't be read, refuses
// even an empty item.
bool hasRoom(std::int64_t available, std::int64_t bytes) {
    return SaturatingMath::addBytes(bytes, freeSpaceMargin(bytes)) < available;
}

void checkFreeSpace(const RelocationDrive& drive, std::int64_t bytes) {
    if (!hasRoom(drive.available, bytes))
        throw ReviewFailure(quotedText("", drive.name,
                                       " doesn't have enough free space (" + ByteCountFormatter().string(bytes) +
                                           " plus a safety margin)."));
}

// Lets the drive be inspected before the chosen folder has been created: each level that can't be
// identified gives way to the one above, ending at the root.
FileURL nearestExisting(const FileURL& url) {
    FileURL current = url;
    while (current.path != "/" && !current.path.empty()) {
        try {
            FileIdentity::read(current);
            return current;
        } catch (const IdentityError&) {
            current = current.deletingLastPathComponent();
        }
    }
    return FileURL("/", true);
}

// Tries the plain name, then numbers placed before the extension: "Notes.app", "Notes 2.app", up
// to "Notes 999.app". The name is not reserved, only found unused at the moment of the check.
FileURL uniqueDestination(const FileURL& folder, const std::string& name) {
    const auto [stem, extension] = splitExtension(name);
    for (int number = 1; number <= 999; ++number) {
        std::string candidate = name;
        if (number > 1) candidate = stem + " " + std::to_string(number) + (extension.empty() ? "" : "." + extension);
        const FileURL url = folder.appending(candidate, true);
        struct stat status {};
        // A link counts as an occupied name even when its target is gone, because the link itself
        // is examined.
        if (::lstat(url.path.c_str(), &status) != 0) return url;
    }
    // With all numbered names taken, a random identifier makes the name unique without another
    // look at the disk.
    return folder.appending(stem + std::string(destinationSuffix) + Uuid::random().uuidString() +
                                (extension.empty() ? "" : "." + extension),
                            true);
}

// Checks run from cheap to costly: the item and the drive are judged before the whole tree is
// walked, and the tree is walked before other moves and free space are compared with it. Any
// refusal throws, so a returned journal has passed them all.
RelocationJournal plan(const FileURL& source, const FileURL& destinationFolder, const FilePolicy& policy,
                       const RelocationCancellation* cancellation, const std::optional<std::string>& ownBundleID,
                       const std::optional<FileURL>& journals) {
    RelocationSteps::prepareProcess();
    const RelocationCandidate candidate = RelocationEligibility::inspect(source, policy, ownBundleID);
    if (candidate.blockedReason) throw ReviewFailure(*candidate.blockedReason);
    const RelocationDrive drive = RelocationEligibility::drive(nearestExisting(destinationFolder));
    if (drive.blockedReason) throw ReviewFailure(*drive.blockedReason);
    const RelocationFormat format = drive.format.value_or(RelocationFormat::apfs);
    if (format == RelocationFormat::exfat && candidate.kind == RelocationKind::app)
        throw ReviewFailure(
            "Apps need a drive formatted as APFS or Mac OS Extended. exFAT drives can hold folders only.");
    const auto sourceVolume = RelocationEligibility::volumeID(source);
    if (!sourceVolume) throw ReviewFailure("The disk holding this item couldn't be identified.");
    // Compared by volume identity rather than by path, so two mount paths of one volume don't pass
    // as two drives.
    if (*sourceVolume == drive.volumeID) throw ReviewFailure("Choose a different drive from the one this item is on.");
    if (FilePolicy::contains(source.path, destinationFolder.path))
        throw ReviewFailure("The drive folder can't be inside the item being moved.");

    const RelocationInventory inventory =
        checkedInventory(source, candidate.kind == RelocationKind::app, format, cancellation);
    if (format == RelocationFormat::exfat)
        if (auto problem = RelocationEligibility::exfatNameProblem(inventory)) throw ReviewFailure(*problem);
    if (auto problem = RelocationEligibility::collidingNames(inventory, format)) throw ReviewFailure(*problem);
    // Chosen before the nesting check, which needs the final path of the copy and not just its
    // folder.
    const FileURL destination = uniqueDestination(destinationFolder, source.lastPathComponent());
    // Without a journals folder, other moves aren't consulted. No move is left out of the
    // comparison, since this one has no identifier or record yet.
    if (journals) {
        const std::vector<RelocationJournal> others = Relocation::load(*journals);
        RelocationNesting::refuse(candidate.name, source, *sourceVolume, inventory, others);
        RelocationNesting::refuseDestination(destinationFolder, destination, drive.volumeID, format, others);
    }
    const std::int64_t bytes = fileBytes(inventory);
    checkFreeSpace(drive, bytes);

    RelocationJournal journal;
    journal.id = Uuid::random();
    journal.kind = candidate.kind;
    journal.name = candidate.name;
    journal.bundleID = candidate.bundleID;
    journal.source = source;
    journal.destination = destination;
    // The kept original gets a name in the item's own folder, so setting it aside and putting it
    // back can be plain renames. The move's identifier keeps it apart from originals kept by other
    // moves.
    journal.backup = source.deletingLastPathComponent().appending(
        source.lastPathComponent() + std::string(backupMarker) + journal.id.uuidString(), true);
    journal.sourceVolume = *sourceVolume;
    journal.destinationVolume = drive.volumeID;
    journal.destinationVolumeName = drive.name;
    journal.destinationFormat = format;
    journal.link = candidate.kind == RelocationKind::app ? RelocationLink::launcher : RelocationLink::symlink;
    journal.bytes = bytes;
    journal.warnings = candidate.warnings;
    journal.sourceInventory = inventory;
    return journal;
}

}  // namespace sorvel::Relocation

namespace sorvel::RelocationSteps {

// Repeats planning's checks on each entry against the format recorded in the journal, so an entry
// added since planning that the drive can't hold still stops the move. The checks of names across
// the whole inventory are made in plan alone.
RelocationInventory checkedSourceInventory(const RelocationJournal& journal,
                                           const RelocationCancellation* cancellation) {
    return Relocation::checkedInventory(journal.source, journal.kind == RelocationKind::app, journal.destinationFormat,
                                        cancellation);
}

}  // namespace sorvel::RelocationSteps
