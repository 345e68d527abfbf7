/*
 * Exercises moving files to a freedesktop.org Trash, the reviewed move built on top of it, and the
 * wording shown before a permanent deletion. The file system tests build a temporary tree with a
 * home folder inside it, so the Trash they expect lies under that tree, or on a tmpfs mounted in
 * it. The reviewed-move tests capture an item first, change it at a chosen moment, and expect a
 * refusal that leaves the files in place. The confirmation tests touch no files: they compare
 * exact texts built from an in-memory node tree or a list of names.
 */
#include "ReviewFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/FreedesktopTrash.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedTrash.h"
#include "SorvelScanner/ReviewedDeletion/TrashConfirmation.h"
#include "model/NodeStore.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>

namespace sorvel {
namespace {

using testing::ReviewTree;
using testing::ScopedHome;

// Reads the mode with lstat, so a link reports its own mode and not its target's. The struct
// starts zeroed, so a path that cannot be read yields 0, which equals none of the modes expected
// below.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky.
    return status.st_mode & 07777;
}

TEST(FreedesktopTrashTest, InfoRecord) {
    // Escaping works on UTF-8 bytes: the space becomes %20, the two bytes of ü become %C3%BC and
    // the percent sign itself %25, while slashes stay as separators.
    EXPECT_EQ(FreedesktopTrash::encodedPath("/home/u/a b/ü%.txt"), "/home/u/a%20b/%C3%BC%25.txt");
    const std::string record = FreedesktopTrash::trashInfo("/home/u/x", 0);
    const std::string head = "[Trash Info]\nPath=/home/u/x\nDeletionDate=";
    ASSERT_TRUE(record.starts_with(head)) << record;
    const std::string date = record.substr(head.size());
    ASSERT_EQ(date.size(), 20u) << record;  // YYYY-MM-DDThh:mm:ss and a line feed
    for (size_t i = 0; i < 19; ++i) {
        // '0' stands for "a digit here", so the test pins the layout but not the time. In
        // 1970-01-01T00:00:00 the dashes sit at 4 and 7, the T at 10 and the colons at 13 and 16.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
        if (expected == '0')
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(date[i]))) << record;
        else
            EXPECT_EQ(date[i], expected) << record;
    }
    EXPECT_EQ(date.back(), '\n');
}

TEST(FreedesktopTrashTest, HomeTrash) {
    ReviewTree tree;
    tree.folder("home");
    testing::ScopedHome home(tree / "home");
    tree.file("docs/report.txt", "one");
    // Bears the name the second trashed report will receive, but in the source folder. It must
    // survive untouched, which shows that clashes are settled among the names in the Trash.
    tree.file("docs/report.txt.2", "unrelated");

    const auto first = FreedesktopTrash::trashItem(tree.url("docs/report.txt"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, tree / "home/.local/share/Trash/files/report.txt");
    EXPECT_EQ(tree.read("home/.local/share/Trash/files/report.txt"), "one");
    const std::string info = tree.read("home/.local/share/Trash/info/report.txt.trashinfo");
    EXPECT_NE(info.find("Path=" + FreedesktopTrash::encodedPath(tree / "docs/report.txt") + "\n"), std::string::npos);
    EXPECT_EQ(modeOf(tree / "home/.local/share/Trash/info/report.txt.trashinfo"), 0600u);
    EXPECT_EQ(modeOf(tree / "home/.local/share/Trash/files"), 0700u);

    // Recreates the file at the path just emptied, so the Trash already holds a report.txt and the
    // newcomer has to become report.txt.2 without replacing it.
    tree.file("docs/report.txt", "two");
    const auto second = FreedesktopTrash::trashItem(tree.url("docs/report.txt"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, tree / "home/.local/share/Trash/files/report.txt.2");
    EXPECT_EQ(tree.read("home/.local/share/Trash/files/report.txt.2"), "two");
    EXPECT_EQ(tree.read("docs/report.txt.2"), "unrelated");
    EXPECT_FALSE(tree.exists("docs/report.txt"));

    // A link is trashed as itself.
    tree.link("docs/link", tree / "docs");
    const auto link = FreedesktopTrash::trashItem(tree.url("docs/link"));
    ASSERT_TRUE(link);
    // is_symlink does not follow the link, so it holds only if the link itself was moved. The next
    // check confirms that the folder it points to kept its contents.
    EXPECT_TRUE(std::filesystem::is_symlink(link->path));
    EXPECT_TRUE(tree.exists("docs/report.txt.2"));
}

TEST(FreedesktopTrashTest, NamesTooLongForTheirRecordGetAShorterOne) {
    ReviewTree tree;
    tree.folder("home");
    ScopedHome home(tree / "home");
    std::string accents;
    // Each é takes two bytes in UTF-8, so 127 of them make 254 bytes and the added "x" reaches
    // 255, the longest name a file can have.
    for (int i = 0; i < 127; ++i) accents += "\u00E9";
    // 246 bytes, the shortest whose record name is too long; 255 bytes of two-byte characters and one more.
    for (const std::string& name : {std::string(246, 'n'), accents + "x"}) {
        std::set<std::string> placed;
        // Trashing the same long name twice makes the shortened names clash as well, so shortening
        // and numbering have to work together.
        for (const char* contents : {"first", "second"}) {
            tree.file("docs/" + name, contents);
            const auto moved = FreedesktopTrash::trashItem(tree.url("docs/" + name));
            ASSERT_TRUE(moved) << name.size();
            const std::string given = moved->lastPathComponent();
            // The record is named after the trashed file plus ".trashinfo", 10 bytes, so with a
            // NAME_MAX of 255 the given name may take at most 245. A 246-byte name would need 256.
            EXPECT_LE(given.size() + std::string(".trashinfo").size(), std::size_t(NAME_MAX));
            // Decoding must leave the name unchanged, which fails if a character was split. The
            // accented name provokes this: 122 characters fill 244 bytes, so a plain cut at 245
            // would keep half of the 123rd.
            EXPECT_EQ(UnicodeText::decodedForDisplay(given), given) << "cut inside a character";
            EXPECT_EQ(tree.read("home/.local/share/Trash/files/" + given), contents);
            const std::string info = tree.read("home/.local/share/Trash/info/" + given + ".trashinfo");
            // The record still carries the full original path, although the file in the Trash has
            // a shorter name.
            EXPECT_NE(info.find("Path=" + FreedesktopTrash::encodedPath(tree / ("docs/" + name)) + "\n"),
                      std::string::npos);
            placed.insert(given);
        }
        // Two distinct names prove that the second move did not land on the first.
        EXPECT_EQ(placed.size(), 2u);
        EXPECT_FALSE(tree.exists("docs/" + name));
    }
}

TEST(FreedesktopTrashTest, TopDirectoryTrashOnAnotherVolume) {
    // GTEST_SKIP returns from the test, so everything below runs as root and the uid in the
    // expected paths is "0".
    if (::getuid() != 0) GTEST_SKIP() << "mounting needs root";
    ReviewTree tree;
    tree.folder("home");
    testing::ScopedHome home(tree / "home");
    tree.folder("volume");
    ASSERT_TRUE(tree.mountTmpfs("volume"));
    tree.file("volume/dir/item", "x");
    const std::string uid = std::to_string(::getuid());

    const auto moved = FreedesktopTrash::trashItem(tree.url("volume/dir/item"));
    ASSERT_TRUE(moved);
    // The item stays on its own volume, as a rename cannot cross file systems. The folder is
    // therefore .Trash-0 at the top of the mount and not the one in the home.
    EXPECT_EQ(moved->path, tree / ("volume/.Trash-" + uid + "/files/item"));
    // Here the recorded path is relative to the top of the volume, unlike the absolute path
    // recorded in the home Trash.
    EXPECT_NE(tree.read("volume/.Trash-" + uid + "/info/item.trashinfo").find("Path=dir/item\n"), std::string::npos);

    // An administrator's sticky .Trash takes precedence.
    tree.folder("volume/.Trash");
    ::chmod((tree / "volume/.Trash").c_str(), 01777);
    // The first move has already created .Trash-0, so this also shows that the shared folder wins
    // over an existing per-user one.
    tree.file("volume/other", "y");
    const auto shared = FreedesktopTrash::trashItem(tree.url("volume/other"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->path, tree / ("volume/.Trash/" + uid + "/files/other"));
}

TEST(ReviewedTrashTest, MovesOnlyWhatStillMatches) {
    ReviewTree tree;
    tree.folder("home");
    testing::ScopedHome home(tree / "home");
    tree.file("item/a");
    const FilePolicy policy({}, {}, tree.url("home", true));
    const FileURL url = tree.url("item", true);
    const auto item = ReviewPlan::capture(url, FileIdentity::read(url), "", policy, false);

    FileURL given;
    // This placement only notes what it was given and moves nothing. It shows that the item's URL
    // is handed on and that its answer is returned as is, and it leaves the item on disk for the
    // next steps.
    const FileURL answered = ReviewedTrash::move(item, policy, [&](const FileURL& u, const auto&) {
        given = u;
        return FileURL("/somewhere/else");
    });
    EXPECT_EQ(given, url);
    EXPECT_EQ(answered.path, "/somewhere/else");

    // Adds an entry after the capture, so reusing the old `item` must now be refused.
    tree.file("item/added");
    try {
        ReviewedTrash::move(item, policy);
        // ADD_FAILURE records the failure without throwing, so the catch below sees only refusals
        // from the move itself.
        ADD_FAILURE() << "moved a changed item";
    } catch (const ReviewFailure& failure) {
        EXPECT_EQ(failure.reason(), "Files changed after review. No action was taken; rescan and review again.");
    }
    EXPECT_TRUE(tree.exists("item/added"));

    // A change landing after the revalidation read the item, before it is placed.
    const auto changed = ReviewPlan::capture(url, FileIdentity::read(url), "", policy, false);
    // The chmod alters only the folder's metadata, not its contents. It runs from inside the
    // policy's validation, which is why the expected message is the later one and not "Files
    // changed after review".
    const FilePolicy changing =
        testing::changingOnValidation(policy, url, 1, [&] { ::chmod((tree / "item").c_str(), 0750); });
    try {
        // Must not be reached, since the refusal has to come before placement. Returning `u`
        // merely satisfies the signature.
        ReviewedTrash::move(changed, changing, [&](const FileURL& u, const ReviewedTrash::PlacementCheck&) {
            ADD_FAILURE() << "placed a changed item";
            return u;
        });
        ADD_FAILURE() << "moved a changed item";
    } catch (const ReviewFailure& failure) {
        EXPECT_EQ(failure.reason(), "The item changed immediately before Trash placement.");
    }
    EXPECT_TRUE(tree.exists("item/added"));

    // A fresh capture is needed because the folder has gained a file and changed its mode since
    // the earlier ones. With nothing altered afterwards, the same call succeeds.
    const auto again = ReviewPlan::capture(url, FileIdentity::read(url), "", policy, false);
    const FileURL trashed = ReviewedTrash::move(again, policy);
    EXPECT_EQ(trashed.path, tree / "home/.local/share/Trash/files/item");
    EXPECT_FALSE(tree.exists("item"));
}

TEST(ReviewedTrashTest, MovesExactlyTheReviewedItem) {
    ReviewTree tree;
    tree.folder("home");
    ScopedHome home(tree / "home");
    const FilePolicy policy({}, {}, tree.url("home", true));
    const std::string changed = "The item changed immediately before Trash placement.";
    auto captured = [&](const char* name) {
        const FileURL url = tree.url(name, true);
        return ReviewPlan::capture(url, FileIdentity::read(url), "", policy, false);
    };
    // Runs a real move, calling `atValidated` when the validated step is reported, and turns the
    // outcome into a string: the refusal's reason, or "moved". Other exception types pass through
    // and fail the test.
    auto refusal = [&](const ReviewedItem& item, const std::function<void()>& atValidated) -> std::string {
        try {
            ReviewedTrash::move(item, policy, ReviewedTrash::nativeTrash,
                                [&](ReviewedDeletion::Step step, const std::string&) {
                                    if (step == ReviewedDeletion::Step::validated) atValidated();
                                });
        } catch (const ReviewFailure& failure) {
            return failure.reason();
        }
        return "moved";
    };

    // The reviewed folder renamed away after its last check, and a new one of its name put in its place.
    tree.file("item/a");
    const ReviewedItem item = captured("item");
    EXPECT_EQ(refusal(item,
                      [&] {
                          // The reviewed folder lives on under another name while a different
                          // folder answers to its path, so a check by path alone would take the
                          // wrong one.
                          std::filesystem::rename(tree / "item", tree / "reviewed");
                          tree.file("item/unreviewed");
                      }),
              changed);
    // Neither folder may be lost: the newcomer is back at or still in its place, the reviewed one
    // keeps its file, and nothing remains in the Trash.
    EXPECT_TRUE(tree.exists("item/unreviewed"));
    EXPECT_TRUE(tree.exists("reviewed/a"));
    EXPECT_FALSE(tree.exists("home/.local/share/Trash/files/item"));

    // A file system mounted inside the reviewed folder after its last check.
    if (::getuid() != 0) GTEST_SKIP() << "mounting needs root";
    // Creates the `sub` folder that the tmpfs is later mounted over.
    tree.file("mounted/sub/x");
    const ReviewedItem mounted = captured("mounted");
    EXPECT_EQ(refusal(mounted,
                      [&] {
                          // ASSERT_TRUE returns only from this lambda, which has to be void for
                          // that; the expectations after it still run.
                          ASSERT_TRUE(tree.mountTmpfs("mounted/sub"));
                          tree.file("mounted/sub/inside", "keep");
                      }),
              changed);
    EXPECT_EQ(tree.read("mounted/sub/inside"), "keep");
    EXPECT_FALSE(tree.exists("home/.local/share/Trash/files/mounted"));
}

TEST(TrashConfirmationTest, SingleNode) {
    auto store = std::make_shared<NodeStore>();
    // Folders are added with zero sizes, so the totals expected below have to come from the files
    // beneath them. The nodes are in place and finalized before the first query.
    const NodeID root = store->addNode(invalidNodeID, "/Users/u", 0, 0, FileFlags::directory);
    const NodeID docs = store->addNode(root, "Documents", 0, 0, FileFlags::directory);
    const NodeID one = store->addNode(docs, "one", 0, 0, FileFlags::directory);
    store->addNode(one, "f", 1500, 4096, FileFlags());
    const NodeID many = store->addNode(docs, "many", 0, 0, FileFlags::directory);
    store->addNode(many, "g", 10, 4096, FileFlags());
    store->addNode(many, "h", 10, 4096, FileFlags());
    const NodeID empty = store->addNode(docs, "empty", 0, 0, FileFlags::directory);
    const NodeID file = store->addNode(docs, "notes.txt", 2000, 4096, FileFlags());
    store->finalize();
    const FileURL home("/Users/u", true);
    // Expected sizes go through the shared formatter, so the test does not depend on how it spells
    // a number.
    const auto& bytes = sharedByteCountFormatter();
    const std::string noUndo = " It won\u2019t go to the Trash, and you can\u2019t undo this.\n\n";

    // An id below zero or equal to the node count lies outside the store and counts as no
    // selection.
    EXPECT_EQ(TrashConfirmation::make(*store, -1, root, SizeMode::logical, home),
              TrashConfirmation::refused("Nothing is selected."));
    EXPECT_EQ(TrashConfirmation::make(*store, store->count(), root, SizeMode::logical, home),
              TrashConfirmation::refused("Nothing is selected."));
    // The scanned folder is refused as such, although it is also the home.
    EXPECT_EQ(TrashConfirmation::make(*store, root, root, SizeMode::logical, home),
              TrashConfirmation::refused(
                  "This is the folder you scanned. To remove it, scan its parent folder and choose it there."));
    // Passing `docs` as the scanned folder keeps the scanned-folder refusal from answering first,
    // so the home check is reached.
    EXPECT_EQ(TrashConfirmation::make(*store, root, docs, SizeMode::logical, home),
              TrashConfirmation::refused("Your home folder is protected."));
    EXPECT_EQ(TrashConfirmation::make(*store, docs, root, SizeMode::logical, home).reason,
              "Documents is a standard folder and is protected. Choose the individual items inside it instead.");

    EXPECT_EQ(TrashConfirmation::make(*store, file, root, SizeMode::logical, home),
              TrashConfirmation::confirm("Permanently delete \u201Cnotes.txt\u201D?",
                                         "This file is " + bytes.string(2000) + "." + noUndo +
                                             "/Users/u/Documents/notes.txt"));
    // The file has a logical size of 1500 and a physical one of 4096; physical mode must report
    // the latter. One file also takes the singular "file".
    EXPECT_EQ(TrashConfirmation::make(*store, one, root, SizeMode::physical, home).message,
              "This folder holds " + bytes.string(4096) + " in 1 file." + noUndo + "/Users/u/Documents/one");
    // Logical sizes add up to 10 + 10 = 20, and the count takes the plural, as it does for the
    // empty folder's 0 files below.
    EXPECT_EQ(TrashConfirmation::make(*store, many, root, SizeMode::logical, home).message,
              "This folder holds " + bytes.string(20) + " in 2 files." + noUndo + "/Users/u/Documents/many");
    EXPECT_EQ(TrashConfirmation::make(*store, empty, root, SizeMode::logical, home).message,
              "This folder holds " + bytes.string(0) + " in 0 files." + noUndo + "/Users/u/Documents/empty");
}

TEST(TrashConfirmationTest, Batch) {
    const std::string total = sharedByteCountFormatter().string(1234567);
    EXPECT_EQ(TrashConfirmation::batch({}, 0), TrashConfirmation::refused("Nothing is selected."));
    // A single name takes the one-item title and wording, without the path line that a node's
    // message ends with.
    EXPECT_EQ(TrashConfirmation::batch({"Folder"}, 1234567),
              TrashConfirmation::confirm("Permanently delete \u201CFolder\u201D?",
                                         "This file is " + total +
                                             ". It won\u2019t go to the Trash, and you can\u2019t undo this."));
    const std::string head =
        "Together they use " + total + ". They won\u2019t go to the Trash, and you can\u2019t undo this.\n\n";
    // Five names are still listed in full.
    EXPECT_EQ(TrashConfirmation::batch({"a", "b", "c", "d", "e"}, 1234567),
              TrashConfirmation::confirm("Permanently delete 5 items?",
                                         head + "\u2022 a\n\u2022 b\n\u2022 c\n\u2022 d\n\u2022 e"));
    // With six, the first five are listed and the rest counted: 6 - 5 gives "and 1 more". The
    // total still covers the whole batch.
    EXPECT_EQ(TrashConfirmation::batch({"a", "b", "c", "d", "e", "f"}, 1234567).message,
              head + "\u2022 a\n\u2022 b\n\u2022 c\n\u2022 d\n\u2022 e\n\u2026and 1 more");
    EXPECT_EQ(TrashConfirmation::batch({"a", "b"}, 1234567).title, "Permanently delete 2 items?");
}

}  // namespace
}  // namespace sorvel
