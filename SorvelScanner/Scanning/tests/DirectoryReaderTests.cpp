/*
 * Builds small scratch trees on the real file system and compares what DirectoryReader reports
 * with what was put there. Most tests first record a directory's identity with identityOf, then
 * read the directory against that record, sometimes after changing or replacing it in between. A
 * replaced directory must give no listing, while one that merely changed is listed and marked
 * incomplete. The later tests cover the options of a read: observer, batch handler, shared status
 * reads and the open descriptor handed back.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ScanFixture.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"

namespace sorvel {
namespace {

using testing::ScratchTree;

// Copies the names in listing order, so the result outlives the listing; the batch test relies on
// this to keep names after its handler returns.
std::vector<std::string> entryNames(const DirectoryListing& listing) {
    std::vector<std::string> result;
    for (const auto& entry : listing.entries) result.emplace_back(listing.name(entry));
    return result;
}

// Null when no entry bears the name. The pointer leads into the listing's own entries, so it must
// not be used once the listing is refilled or gone.
const ScannedEntry* entryNamed(const DirectoryListing& listing, const std::string& name) {
    for (const auto& entry : listing.entries)
        if (listing.name(entry) == name) return &entry;
    return nullptr;
}

// Takes the identity as it is at the moment of the call, so where a test calls it matters: entries
// added afterwards make a read against it incomplete. A failed status is recorded as a test
// failure and yields an empty identity, so the caller still runs on.
FileIdentity identityOf(const std::string& path) {
    auto info = DirectoryReader::lstatInfo(path);
    EXPECT_TRUE(info.has_value()) << path;
    return info ? info->identity : FileIdentity{};
}

TEST(DirectoryReader, PackageTestLooksAtTheLastExtensionOnly) {
    struct Case {
        const char* name;
        bool package;
    };
    // Only the text after the last dot decides, in any letter case: "x.app.zip" ends in zip and is
    // no package, "archive.tar.pkg" ends in pkg and is one. A bare ".app" counts, while "app" has
    // no dot and "a." has nothing after it.
    const Case cases[] = {
        {"Photos Library.photoslibrary", true},
        {"Preview.APP", true},
        {"archive.tar.pkg", true},
        {".app", true},
        {"Tools.Framework", true},
        {"notes", false},
        {"a.", false},
        {"app", false},
        {"x.app.zip", false},
        {"Music.musiclibrary", true},
        {"K.\xe2\x84\xaa"
         "ext",
         true},  // Kelvin sign lower-cases to k
    };
    for (const auto& c : cases) EXPECT_EQ(DirectoryReader::isPackageName(c.name), c.package) << c.name;
    // Pins the size of the list, so adding or removing an extension has to be matched here.
    EXPECT_EQ(DirectoryReader::packageExtensions().size(), 27u);
}

TEST(DirectoryReader, StatusOfAPathDescribesLinksAsThemselves) {
    ScratchTree tree;
    tree.file("f", 5000);
    tree.symlink("f", "link");
    tree.dir("d");

    auto file = DirectoryReader::lstatInfo(tree.path("f"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->logicalSize, 5000);
    // Allocated space is counted in 512-byte units and its exact amount depends on the file
    // system, so only the unit and a lower bound are checked for the 5000 bytes.
    EXPECT_EQ(file->physicalSize % 512, 0);
    EXPECT_GE(file->physicalSize, 4096);
    EXPECT_FALSE(file->isDirectory());
    EXPECT_EQ(file->nlink(), 1u);
    EXPECT_EQ(file->ino(), file->identity.inode);
    EXPECT_EQ(file->devRaw(), file->identity.device);

    auto link = DirectoryReader::lstatInfo(tree.path("link"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymlink());
    EXPECT_FALSE(link->isDirectory());
    EXPECT_EQ(link->logicalSize, 1);  // the length of the link text

    EXPECT_TRUE(DirectoryReader::lstatInfo(tree.path("d"))->isDirectory());
    EXPECT_FALSE(DirectoryReader::lstatInfo(tree.path("missing")));
}

TEST(DirectoryReader, ListsEveryEntryWithItsStatusAndPackageMark) {
    ScratchTree tree;
    tree.file("plain.txt", 10);
    tree.file("notes.app", 1);  // a file: never a package
    tree.dir("Preview.APP");
    tree.dir("sub");
    tree.symlink("sub", "Tools.app");  // a link: never a package
    tree.file("bad\xff\xfe name", 3);  // not UTF-8: kept as bytes

    // The identity is taken after the last entry is made; taken earlier, the directory would count
    // as changed and the listing as incomplete.
    auto listing = DirectoryReader::readDirectoryEntries(tree.root(), identityOf(tree.root()));
    ASSERT_TRUE(listing);
    EXPECT_FALSE(listing->incomplete);
    // Two plain files, two directories, one link and the file with the odd name: "." and ".." are
    // not reported.
    EXPECT_EQ(listing->entries.size(), 6u);
    EXPECT_TRUE(entryNamed(*listing, "Preview.APP")->isPackage);
    EXPECT_FALSE(entryNamed(*listing, "notes.app")->isPackage);
    // The link leads to a directory and its name ends in a package extension, so it would pass as
    // a package if it were followed.
    EXPECT_FALSE(entryNamed(*listing, "Tools.app")->isPackage);
    EXPECT_TRUE(entryNamed(*listing, "Tools.app")->stat.isSymlink());
    EXPECT_FALSE(entryNamed(*listing, "sub")->isPackage);
    ASSERT_NE(entryNamed(*listing, "bad\xff\xfe name"), nullptr);
    EXPECT_EQ(entryNamed(*listing, "plain.txt")->stat.logicalSize, 10);
    EXPECT_EQ(entryNamed(*listing, "plain.txt")->stat.identity, identityOf(tree.path("plain.txt")));
}

TEST(DirectoryReader, ObserverHearsTheOpenAndEveryEntryInListingOrder) {
    ScratchTree tree;
    tree.file("a");
    tree.file("b");
    tree.file("c");
    std::vector<DirectoryScanEvent> events;
    // Removing b from inside the callback works only because the observer is told before the
    // entry's status is read; the read then finds nothing.
    ReadObserver observer = [&](const DirectoryScanEvent& event) {
        events.push_back(event);
        if (event.kind == DirectoryScanEvent::Kind::willInspectEntry && event.url.lastPathComponent() == "b")
            std::remove(event.url.path.c_str());  // fails to be inspected, still announced
    };
    auto listing =
        DirectoryReader::readDirectoryEntries(tree.root(), identityOf(tree.root()), {&observer, nullptr, {}});
    ASSERT_TRUE(listing);
    // One event for the open and three for the entries, b included.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (DirectoryScanEvent{DirectoryScanEvent::Kind::willOpenDirectory, FileURL(tree.root(), true)}));
    std::vector<std::string> inspected;
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, DirectoryScanEvent::Kind::willInspectEntry);
        inspected.push_back(events[i].url.lastPathComponent());
    }
    // Listing order is the file system's: the inspected order equals it, with b left out of the result.
    std::vector<std::string> expected = inspected;
    // The order of a, b and c is not known beforehand, so the expectation is built from the
    // announced order instead of being written out.
    std::erase(expected, "b");
    EXPECT_EQ(entryNames(*listing), expected);
    EXPECT_TRUE(listing->incomplete);  // an entry vanished (and the directory changed)
    EXPECT_FALSE(listing->refused);  // nothing in it refused to be read
}

TEST(DirectoryReader, ADirectoryThatCannotBeOpenedStillAnnouncesTheOpen) {
    ScratchTree tree;
    int opens = 0;
    ReadObserver observer = [&](const DirectoryScanEvent& event) {
        opens += event.kind == DirectoryScanEvent::Kind::willOpenDirectory;
    };
    // Any valid identity will do, since the open fails before there is a directory to compare it
    // with.
    FileIdentity someIdentity = identityOf(tree.root());
    EXPECT_FALSE(DirectoryReader::readDirectoryEntries(tree.path("missing"), someIdentity, {&observer, nullptr, {}}));
    EXPECT_EQ(opens, 1);
}

TEST(DirectoryReader, ReplacedOrRedirectedDirectoriesAreNotRead) {
    struct Case {
        const char* what;
        void (*replace)(const ScratchTree&);
    };
    const Case cases[] = {
        {"another directory under the same name",
         [](const ScratchTree& t) {
             // The original is renamed rather than deleted: while it exists its inode number stays
             // taken, so the new directory cannot happen to receive the same one.
             std::rename(t.path("victim").c_str(), t.path("old").c_str());
             t.dir("victim");
         }},
        {"a link to the original directory",
         [](const ScratchTree& t) {
             // The link leads to the very directory that was recorded, so comparing inode and
             // device after following it would find a match; the link itself has to be refused.
             std::rename(t.path("victim").c_str(), t.path("old").c_str());
             t.symlink("old", "victim");
         }},
        {"a plain file",
         [](const ScratchTree& t) {
             std::rename(t.path("victim").c_str(), t.path("old").c_str());
             t.file("victim");
         }},
    };
    for (const auto& c : cases) {
        ScratchTree tree;
        tree.file("victim/inside", 100);
        // Recorded before the swap, as a scan records a directory when listing its parent and
        // opens it later.
        const FileIdentity recorded = identityOf(tree.path("victim"));
        c.replace(tree);
        EXPECT_FALSE(DirectoryReader::readDirectoryEntries(tree.path("victim"), recorded)) << c.what;
    }
}

TEST(DirectoryReader, ADirectoryChangedSinceItWasRecordedIsListedButMarkedIncomplete) {
    ScratchTree tree;
    tree.file("d/one");
    const FileIdentity recorded = identityOf(tree.path("d"));
    // Adds an entry after the identity was recorded. It is still the same directory, so it is read
    // and both entries appear, but the record no longer describes it fully.
    tree.file("d/two");
    auto listing = DirectoryReader::readDirectoryEntries(tree.path("d"), recorded);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->entries.size(), 2u);
    EXPECT_TRUE(listing->incomplete);
    EXPECT_FALSE(listing->refused);

    // Against a fresh identity the same contents count as complete, so the mark came from the
    // outdated record and not from the directory.
    auto again = DirectoryReader::readDirectoryEntries(tree.path("d"), identityOf(tree.path("d")));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->incomplete);
}

TEST(DirectoryReader, ALongListingIsHandedOverInBatches) {
    ScratchTree tree;
    for (const char* name : {"a", "b", "c", "d", "e"}) tree.file(std::string("d/") + name);
    const FileIdentity recorded = identityOf(tree.path("d"));
    std::vector<std::vector<std::string>> parts;
    DirectoryReader::BatchHandler handler = [&](DirectoryListing& part) { parts.push_back(entryNames(part)); };
    DirectoryListing rest;
    // With a batch size of 2, five entries reach the handler as 2 and 2; the last one stays in
    // `rest`, which the caller has to process itself.
    UniqueFd fd = DirectoryReader::readDirectoryAt(AT_FDCWD, tree.path("d").c_str(), tree.path("d"), recorded, rest,
                                                   {nullptr, nullptr, {}, &handler, 2});
    ASSERT_TRUE(fd);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size(), 2u);
    EXPECT_EQ(parts[1].size(), 2u);
    EXPECT_EQ(rest.entries.size(), 1u);
    std::vector<std::string> all = parts[0];
    all.insert(all.end(), parts[1].begin(), parts[1].end());
    all.push_back(entryNames(rest)[0]);
    // Batches followed by the remainder give the same order as a single read, with nothing lost or
    // repeated at the seams.
    EXPECT_EQ(all, entryNames(*DirectoryReader::readDirectoryEntries(tree.path("d"), recorded)));
}

TEST(DirectoryReader, LongRecordBatchesAreInspectedThroughTheSharedReadsInListingOrder) {
    ScratchTree tree;
    // Each file is as many bytes long as its number, so a status attached to the wrong name shows
    // up as a wrong size.
    for (int i = 0; i < 40; ++i) tree.file("d/f" + std::to_string(i), static_cast<size_t>(i));
    const FileIdentity recorded = identityOf(tree.path("d"));
    const auto plain = DirectoryReader::readDirectoryEntries(tree.path("d"), recorded);
    ASSERT_TRUE(plain);

    // Reads back to front, as other threads may finish them, and reports one entry as gone.
    size_t handed = 0;
    const DirectoryReader::StatusReads reads = [&](int fd, std::span<const char* const> names,
                                                   std::span<std::optional<StatInfo>> out) {
        handed += names.size();
        // Counts down from the last index to 0 without the unsigned index wrapping inside the
        // body. Each result goes to the slot of its own name, whatever the order of reading.
        for (size_t i = names.size(); i-- > 0;)
            out[i] = std::string_view(names[i]) == "f7" ? std::nullopt : DirectoryReader::statusAt(fd, names[i]);
    };
    DirectoryReader::ReadBuffer buffer;
    DirectoryReader::Context context;
    // The context holds plain pointers to the buffer and the callback, so both must outlive the
    // reads made with it.
    context.buffer = &buffer;
    context.readStatuses = &reads;
    context.sharedReadsFrom = 8;
    DirectoryListing shared;
    ASSERT_TRUE(
        DirectoryReader::readDirectoryAt(AT_FDCWD, tree.path("d").c_str(), tree.path("d"), recorded, shared, context));
    // All 40 names went through the callback, f7 too; its empty result is what drops it from the
    // listing and marks the listing incomplete.
    EXPECT_EQ(handed, 40u);
    std::vector<std::string> expected = entryNames(*plain);
    std::erase(expected, "f7");
    EXPECT_EQ(entryNames(shared), expected);
    EXPECT_EQ(entryNamed(shared, "f9")->stat, entryNamed(*plain, "f9")->stat);
    EXPECT_TRUE(shared.incomplete);

    // Below the threshold the reader inspects the entries itself.
    handed = 0;
    // One more than the number of files, so the 40 names stay below the threshold.
    context.sharedReadsFrom = 41;
    ASSERT_TRUE(
        DirectoryReader::readDirectoryAt(AT_FDCWD, tree.path("d").c_str(), tree.path("d"), recorded, shared, context));
    EXPECT_EQ(handed, 0u);
    // `shared` still held the earlier result without f7, so equality also shows that a read
    // replaces the entries and resets the incomplete mark.
    EXPECT_EQ(shared, *plain);
}

TEST(DirectoryReader, KeepsTheDescriptorOpenForTheCaller) {
    ScratchTree tree;
    tree.file("d/x");
    DirectoryListing listing;
    UniqueFd fd = DirectoryReader::readDirectoryAt(AT_FDCWD, tree.path("d").c_str(), tree.path("d"),
                                                   identityOf(tree.path("d")), listing);
    ASSERT_TRUE(fd);
    struct stat st {};
    // Looking up "x" relative to the descriptor succeeds only while it is still open on d.
    EXPECT_EQ(fstatat(fd.get(), "x", &st, AT_SYMLINK_NOFOLLOW), 0);

    // Relative to it, as the scanner opens children.
    tree.file("d/e/y");
    // Creating e changes d after it was read, yet the descriptor stays usable; the child is
    // checked against its own identity, not its parent's.
    DirectoryListing child;
    UniqueFd childFd =
        DirectoryReader::readDirectoryAt(fd.get(), "e", tree.path("d/e"), identityOf(tree.path("d/e")), child);
    ASSERT_TRUE(childFd);
    EXPECT_EQ(entryNames(child), std::vector<std::string>{"y"});
}

}  // namespace
}  // namespace sorvel
