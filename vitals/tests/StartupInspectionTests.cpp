/*
 * Runs StartupInspection::inspect over throwaway folder trees and checks the two lists it returns:
 * one coverage row per inspected folder and one entry per listed file. The fixture supplies a
 * scratch home and system root, job() and plist() write the launch configurations, and entry()
 * picks a file's result out of a snapshot by name. The tests build the tree first and inspect
 * afterwards, since a snapshot describes the disk at the time of the call. Expected messages are
 * compared word for word, so a change of wording in the inspected code has to be repeated here.
 */
#include "vitals/StartupInspection.h"

#include "platform/PropertyListValue.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace sorvel {
namespace {

using testing::ScratchFolder;

constexpr std::string_view labelled = "Configuration present · running state unknown";
constexpr std::string_view malformed = "Unrecognized or malformed launch configuration";
constexpr std::string_view listed = "Listed accessible configuration files; snapshot may change";
constexpr std::string_view unsupported = "Unavailable: permission, linked path or unsupported folder";

std::string plist(const PropertyListValue& value, PropertyListValue::Format format = PropertyListValue::Format::xml) {
    return value.serialized(format);
}

// The smallest configuration the tests expect to be accepted. Only the label varies, so a file
// made here that gets another note was refused for its name, size or file type and not for its
// content.
std::string job(std::string_view label, PropertyListValue::Format format = PropertyListValue::Format::xml) {
    return plist(PropertyListValue::Dictionary{{"Label", std::string(label)}, {"RunAtLoad", true}}, format);
}

// A fake home and system root, with HOME pointing at the home for as long as the fixture lives.
class StartupInspectionTest : public ::testing::Test {
protected:
    StartupInspectionTest() {
        const char* home = std::getenv("HOME");
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // be valid once the variable changes.
        savedHome = home ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("HOME", (scratch / "home").c_str(), 1);
        // Both folders start out empty, so a test that needs Library/LaunchAgents below them has
        // to create it, and one that does not can rely on it being absent.
        scratch.folder("home");
        scratch.folder("root");
    }
    ~StartupInspectionTest() override {
        if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
    }
    // The relative path doubles as the folder's title, which keeps coverage rows distinguishable
    // when a test compares whole StartupCoverage values.
    StartupFolder folder(const std::string& relative) const { return {scratch / relative, relative}; }
    // Returns a reference into the snapshot, so the snapshot must be a named variable that
    // outlives the use. A missing file throws, which fails the test with the name in the message
    // instead of comparing against some default entry.
    const StartupEntry& entry(const StartupSnapshot& snapshot, std::string_view filename) const {
        for (const auto& entry : snapshot.entries) {
            if (entry.filename == filename) return entry;
        }
        throw std::runtime_error("no entry " + std::string(filename));
    }

    ScratchFolder scratch;
    std::optional<std::string> savedHome;
};

TEST_F(StartupInspectionTest, StandardFoldersInTheHomeAndUnderTheRoot) {
    // The argument moves only the two shared folders. The first one follows HOME, which is why the
    // fixture has to set that variable before this call.
    const auto folders = StartupFolder::standard(scratch / "root");
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], (StartupFolder{scratch / "home/Library/LaunchAgents", "Your LaunchAgents"}));
    EXPECT_EQ(folders[1], (StartupFolder{scratch / "root/Library/LaunchAgents", "Shared LaunchAgents"}));
    EXPECT_EQ(folders[2], (StartupFolder{scratch / "root/Library/LaunchDaemons", "Shared LaunchDaemons"}));

    // Binary and XML lists alike; entries of all folders in one list by full path.
    scratch.file("home/Library/LaunchAgents/com.example.agent.plist", job("com.example.agent"));
    scratch.file("root/Library/LaunchDaemons/org.example.daemon.plist",
                 job("org.example.daemon", PropertyListValue::Format::binary));
    // Written before A.plist on purpose of order: the expected list below has A before b, so
    // creation order cannot be what makes the comparison pass.
    scratch.file("root/Library/LaunchAgents/b.plist", job("b", PropertyListValue::Format::binary));
    scratch.file("root/Library/LaunchAgents/A.plist", job("A"));
    const StartupSnapshot snapshot = StartupInspection::inspect(folders, 512, 262144);
    std::vector<std::pair<std::string, std::optional<std::string>>> found;
    for (const auto& entry : snapshot.entries) {
        EXPECT_EQ(entry.note, labelled) << entry.filename;
        found.emplace_back(entry.id(), entry.label);
    }
    // Comparing the whole vector checks order as well as content. The paths share the scratch
    // prefix, so home sorts before root, LaunchAgents before LaunchDaemons, and A.plist before
    // b.plist.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                         {scratch / "home/Library/LaunchAgents/com.example.agent.plist", "com.example.agent"},
                         {scratch / "root/Library/LaunchAgents/A.plist", "A"},
                         {scratch / "root/Library/LaunchAgents/b.plist", "b"},
                         {scratch / "root/Library/LaunchDaemons/org.example.daemon.plist", "org.example.daemon"}}));
    ASSERT_EQ(snapshot.coverage.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Coverage keeps the order in which the folders were passed in, unlike the entries, which
        // are merged into one list.
        EXPECT_EQ(snapshot.coverage[i], (StartupCoverage{folders[i], std::string(listed)}));
    }
}

TEST_F(StartupInspectionTest, FoldersAbsentLinkedOrNotWalkable) {
    // The link's target really exists, so the refusal below comes from the link and not from a
    // missing folder.
    scratch.folder("real");
    scratch.symlink(scratch / "real", "home/Library/LaunchAgents");
    scratch.symlink(scratch / "root", "linked-root");
    scratch.file("plain-file");
    // Absent and unsupported are separate answers. A path that simply stops existing at some level
    // is absent, even when several levels are missing, while a link at any tested level, a
    // relative path, a dot-dot component or a plain file is unsupported. The dot-dot case resolves
    // to the existing root folder, so it is the spelling of the path that is refused.
    const std::pair<StartupFolder, std::string_view> cases[] = {
        {folder("home/Library/LaunchAgents"), unsupported},  // the folder itself a link
        {folder("linked-root/Library"), unsupported},  // a link above it
        {folder("root/Library/LaunchAgents"), "Folder absent at inspection"},
        {folder("nowhere/at/all"), "Folder absent at inspection"},
        {{"relative/Library", "r"}, unsupported},
        {{scratch / "root/../root", "dots"}, unsupported},
        {folder("plain-file"), unsupported},
    };
    // Each folder is inspected alone, so the coverage must be exactly one row and the cap on the
    // number of folders plays no part.
    for (const auto& [inspected, message] : cases) {
        const auto snapshot = StartupInspection::inspect({inspected});
        EXPECT_EQ(snapshot.coverage, (std::vector<StartupCoverage>{{inspected, std::string(message)}}))
            << inspected.path;
    }
    // Only the first three folders' worth of rows come back. None of the four exists, so the cap
    // counts folders asked for and not folders that could be read.
    const auto four = StartupInspection::inspect({folder("a"), folder("b"), folder("c"), folder("d")});
    EXPECT_EQ(four.coverage.size(), 3u);
    EXPECT_TRUE(StartupInspection::inspect({}).coverage.empty());
}

TEST_F(StartupInspectionTest, EntriesThatCannotBeReadSayWhy) {
    const std::string dir = scratch.folder("agents");
    scratch.file("agents/good.plist", job("com.example.good"));
    scratch.file("outside.plist", job("com.example.outside"));
    scratch.symlink(scratch / "outside.plist", "agents/link.plist");
    scratch.file("agents/hard.plist", job("com.example.hard"));
    // A hard link raises the link count of the file to two under both names, so hard.plist and
    // hard-too.plist are both refused although each is a regular file inside the folder.
    ASSERT_EQ(::link((dir + "/hard.plist").c_str(), (dir + "/hard-too.plist").c_str()), 0);
    scratch.folder("agents/folder.plist");
    // Nothing ever writes to this pipe. A reader that opened it in blocking mode would hang the
    // test here instead of failing it.
    ASSERT_EQ(::mkfifo((dir + "/pipe.plist").c_str(), 0600), 0);
    scratch.file("agents/empty.plist");
    // One byte over the 262144 limit passed to inspect below. The next file is exactly at the
    // limit and must still be read.
    scratch.file("agents/huge.plist", std::string(262145, ' '));
    // Trailing spaces after the XML keep the list parseable while bringing the file to 262144
    // bytes, so the size is the only thing being tested.
    scratch.file("agents/exact.plist",
                 job("com.example.exact") + std::string(262144 - job("com.example.exact").size(), ' '));
    // The suffix alone is enough of a name: this file is listed. The two after it, with an
    // upper-case suffix and another extension, are left out of the listing, which the entry count
    // further down confirms.
    scratch.file("agents/.plist", job("com.example.bare"));
    scratch.file("agents/UPPER.PLIST", job("com.example.upper"));
    scratch.file("agents/notes.txt", "x");

    // These all serialize to well-formed lists, so each is refused for what it holds: a label that
    // is missing, not a string, empty, one character over 512, or containing a tab, a newline or
    // an invisible joiner, or a top level that is no dictionary.
    const std::pair<std::string, PropertyListValue> bad[] = {
        {"no-label", PropertyListValue::Dictionary{{"Program", "/bin/true"}}},
        {"number", PropertyListValue::Dictionary{{"Label", 7}}},
        {"empty-label", PropertyListValue::Dictionary{{"Label", ""}}},
        {"long-label", PropertyListValue::Dictionary{{"Label", std::string(513, 'a')}}},
        {"tab", PropertyListValue::Dictionary{{"Label", "com.example\tx"}}},
        {"newline", PropertyListValue::Dictionary{{"Label", "com.example\nx"}}},
        {"joiner", PropertyListValue::Dictionary{{"Label", "com.example\u200Dx"}}},
        {"array", PropertyListValue::Array{"Label", "x"}},
    };
    for (const auto& [name, value] : bad) scratch.file("agents/" + name + ".plist", plist(value));
    scratch.file("agents/text.plist", "Label = com.example.text");
    // The counterpart of long-label: 512 characters are still accepted, 513 are not.
    scratch.file("agents/max-label.plist", job(std::string(512, 'a')));

    const auto snapshot = StartupInspection::inspect({folder("agents")}, 512, 262144);
    const std::pair<std::string, std::string_view> notes[] = {
        {"good.plist", labelled},
        {"exact.plist", labelled},
        {".plist", labelled},
        {"max-label.plist", labelled},
        {"link.plist", "Not read: inaccessible or linked entry"},
        {"hard.plist", "Not read: linked or nonregular entry"},
        {"folder.plist", "Not read: linked or nonregular entry"},
        {"pipe.plist", "Not read: linked or nonregular entry"},
        {"empty.plist", "Not read: empty or exceeds size limit"},
        {"huge.plist", "Not read: empty or exceeds size limit"},
        {"text.plist", malformed},
    };
    for (const auto& [name, note] : notes) EXPECT_EQ(entry(snapshot, name).note, note) << name;
    for (const auto& [name, value] : bad) {
        EXPECT_EQ(entry(snapshot, name + ".plist").note, malformed) << name;
        // A refused label must not leak into the entry, so the field stays empty and is not filled
        // with the bad text.
        EXPECT_FALSE(entry(snapshot, name + ".plist").label) << name;
    }
    EXPECT_EQ(entry(snapshot, "good.plist").label, "com.example.good");
    EXPECT_FALSE(entry(snapshot, "link.plist").label);
    // Eleven names in notes, eight in bad and the second hard link make 20. UPPER.PLIST or
    // notes.txt turning up would make it more, so this is the check that they are skipped.
    EXPECT_EQ(snapshot.entries.size(), std::size(notes) + std::size(bad) + 1);  // with hard-too.plist
    // The byte limit clamps: 0 reads as 1, so every non-empty file is too large.
    const auto tiny = StartupInspection::inspect({folder("agents")}, 512, 0);
    EXPECT_EQ(entry(tiny, "good.plist").note, "Not read: empty or exceeds size limit");
}

TEST_F(StartupInspectionTest, TheEntryLimitEndsTheListingAndCountsEveryEntry) {
    // Numbers 0 to 512 give 256 odd names ending in .plist and 257 even ones ending in .txt, one
    // file more in total than the limit of 512.
    for (int i = 0; i < 513; ++i) {
        scratch.file("many/" + std::to_string(i) + (i % 2 ? ".plist" : ".txt"), job("job" + std::to_string(i)));
    }
    const auto limited = StartupInspection::inspect({folder("many")}, 512, 262144);
    EXPECT_EQ(limited.coverage.at(0).message, "Partial listing: reached 512-entry limit");
    // The limit counts directory entries of either kind, so exactly one of the 513 files goes
    // unseen. If that is a .plist, 255 entries remain, otherwise 256. Which one it is depends on
    // the directory's own order, hence a range.
    EXPECT_GE(limited.entries.size(), 255u);
    EXPECT_LE(limited.entries.size(), 256u);
    // Asking for 1000 still stops at 512: the argument can lower the limit but not raise it above
    // that.
    EXPECT_EQ(StartupInspection::inspect({folder("many")}, 1000, 262144).coverage.at(0).message,
              "Partial listing: reached 512-entry limit");
    // Zero is raised to one. The single file looked at may be a .txt, so the snapshot can hold no
    // entry at all.
    const auto one = StartupInspection::inspect({folder("many")}, 0, 262144);
    EXPECT_EQ(one.coverage.at(0).message, "Partial listing: reached 1-entry limit");
    EXPECT_LE(one.entries.size(), 1u);
}

TEST_F(StartupInspectionTest, HostileNamesAreShownAsPlainText) {
    // Holds an escape byte that starts a terminal colour sequence, a right-to-left override that
    // reorders displayed text, and a byte that is not valid UTF-8.
    const std::string hostile = "evil\x1b[31m\u202Eexe\xff.plist";
    scratch.file("agents/" + hostile, job("com.example.hostile"));
    const auto snapshot = StartupInspection::inspect({folder("agents")});
    ASSERT_EQ(snapshot.entries.size(), 1u);
    EXPECT_EQ(snapshot.entries[0].filename, hostile);
    EXPECT_EQ(snapshot.entries[0].label, "com.example.hostile");
    EXPECT_EQ(snapshot.entries[0].displayName(), "evil\\u{1B}[31m\\u{202E}exe\uFFFD.plist");
}

TEST_F(StartupInspectionTest, NothingStaysOpen) {
    scratch.file("agents/good.plist", job("com.example.good"));
    scratch.symlink("nowhere", "agents/dangling.plist");
    // Counted after the files are written, so only descriptors opened by the inspection can make a
    // difference. The call below goes through a readable file, a dangling link, a missing folder
    // and a file given as a folder, because early exits are where a descriptor is easily left
    // open.
    const std::size_t before = testing::openDescriptorCount();
    StartupInspection::inspect({folder("agents"), folder("missing"), folder("agents/good.plist")});
    EXPECT_EQ(testing::openDescriptorCount(), before);
}

}  // namespace
}  // namespace sorvel
