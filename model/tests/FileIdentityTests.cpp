/*
 * Checks how a file's identity is read, compared and stored, using both the real file system and
 * hand-made values. A read refuses symbolic links among the ancestors of a path, and withParent
 * hands its body a descriptor of the parent folder together with the last name. Failures arrive as
 * an IdentityError with one of two codes, told apart here by code and text. Tests that need files
 * of their own build them in a ScratchFolder, while the equality and JSON tests share sample(),
 * whose numbers lie where doubles and narrower or signed integers would lose them.
 */
#include "model/FileIdentity.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unordered_set>

#include "IdentityErrorCode.h"
#include "platform/tests/ScratchFolder.h"
#include "platform/SorvelError.h"
#include "platform/tests/StatCommand.h"

using sorvel::FileIdentity;
using sorvel::FileURL;
using sorvel::IdentityError;
using sorvel::testing::identityErrorCode;
using sorvel::testing::openDescriptorCount;
using sorvel::testing::ScratchFolder;
using sorvel::testing::statCommand;

namespace {

// Both texts are spelled out here instead of being taken from the library, so a change of wording
// there fails the comparisons with what().
const char* const invalidPathText = "The path is not eligible for this operation.";
const char* const unavailableText = "The file is unavailable, inaccessible, or an ancestor is a symbolic link.";

// The device is 2^64 - 2, which a signed 64-bit integer can't hold, and the inode is 2^53 + 1, the
// first whole number a double can't hold. Owner and links exceed the signed 32-bit limit of
// 2,147,483,647, and size and changedSeconds are negative so that a lost sign shows.
FileIdentity sample() {
    FileIdentity id;
    id.device = 0xFFFF'FFFF'FFFF'FFFEULL;
    id.inode = (uint64_t{1} << 53) + 1;
    id.mode = 0100644;
    id.owner = 4'000'000'000u;
    id.links = 4'000'000'000u;
    id.size = -5;
    id.modifiedSeconds = 1'700'000'000;
    id.modifiedNanoseconds = 999'999'999;
    id.changedSeconds = -1;
    id.changedNanoseconds = 7;
    id.flags = FileIdentity::immutableFlag;
    return id;
}

TEST(FileIdentity, AgreesWithStatCommandFieldByField) {
    ScratchFolder folder;
    const std::string link = folder.symlink("/etc/passwd", "link");
    for (const std::string& path :
         {std::string("/etc/passwd"), std::string("/usr/bin/ls"), std::string("/usr"), link, std::string("/")}) {
        SCOPED_TRACE(path);
        const FileIdentity id = FileIdentity::read(FileURL(path));
        // The order of the directives must match the order of the extractions below. The mode (%f)
        // is printed in hexadecimal, hence the base 16 further down, and %.9Y and %.9Z print
        // seconds with nine decimals, which is where the nanoseconds come from.
        std::istringstream fields(statCommand("%d %i %f %u %h %s %Y %.9Y %Z %.9Z", path));
        uint64_t device = 0, inode = 0, owner = 0, links = 0;
        int64_t size = 0, modifiedSeconds = 0, changedSeconds = 0;
        std::string mode, modified, changed;
        fields >> device >> inode >> mode >> owner >> links >> size >> modifiedSeconds >> modified >> changedSeconds >>
            changed;
        // Output that is short or malformed would leave later variables at zero or empty, so the
        // test stops here instead of comparing those leftovers.
        ASSERT_FALSE(fields.fail());
        EXPECT_EQ(id.device, device);
        EXPECT_EQ(id.inode, inode);
        EXPECT_EQ(id.mode, std::stoul(mode, nullptr, 16));
        EXPECT_EQ(id.owner, owner);
        EXPECT_EQ(id.links, links);
        EXPECT_EQ(id.size, size);
        EXPECT_EQ(id.modifiedSeconds, modifiedSeconds);
        // Takes the digits after the point: "1700000000.000000042" gives "000000042", which
        // std::stoll reads in base 10 as 42 despite the leading zeros. This holds because exactly
        // nine decimals were asked for.
        EXPECT_EQ(id.modifiedNanoseconds, std::stoll(modified.substr(modified.find('.') + 1)));
        EXPECT_EQ(id.changedSeconds, changedSeconds);
        EXPECT_EQ(id.changedNanoseconds, std::stoll(changed.substr(changed.find('.') + 1)));
    }
    EXPECT_TRUE(FileIdentity::read(FileURL(link)).isSymbolicLink());
    EXPECT_TRUE(FileIdentity::read(FileURL("/usr")).isDirectory());
    EXPECT_TRUE(FileIdentity::read(FileURL("/usr/bin/ls")).isRegular());
}

// The root has no parent and no last name to hand to a body, so withParent refuses it with
// invalidPath, while read still has to return its identity.
TEST(FileIdentity, RootIsReadButNotWalked) {
    const FileIdentity root = FileIdentity::read(FileURL("/", true));
    EXPECT_TRUE(root.isDirectory());
    struct stat st {};
    ASSERT_EQ(::lstat("/", &st), 0);
    EXPECT_EQ(root.inode, st.st_ino);
    EXPECT_EQ(identityErrorCode([] { FileIdentity::withParent(FileURL("/"), [](int, const std::string&) {}); }),
              IdentityError::Code::invalidPath);
}

TEST(FileIdentity, TopLevelNameGetsTheRootDescriptor) {
    // With a single component the parent is "/" itself. Inode and device are compared together
    // because inode numbers are unique only within one file system.
    FileIdentity::withParent(FileURL("/usr"), [](int parent, const std::string& name) {
        EXPECT_EQ(name, "usr");
        auto self = sorvel::Statx::of(parent);
        auto root = sorvel::Statx::at(AT_FDCWD, "/");
        // ASSERT_TRUE leaves only this lambda, and it compiles here because the lambda returns
        // nothing. It guards the two dereferences that follow.
        ASSERT_TRUE(self && root);
        EXPECT_EQ(self->inode, root->inode);
        EXPECT_EQ(self->device, root->device);
    });
}

TEST(FileIdentity, WalkReturnsTheBodysValueAndRethrowsItsError) {
    ScratchFolder folder;
    folder.folder("a/b");
    folder.file("a/b/c", "xyz");
    // Counted once the scratch files exist and compared again at the end. In between come a walk
    // that succeeds, one whose body throws and one that fails midway, and each must close the
    // descriptors it opened.
    const size_t before = openDescriptorCount();
    int size = FileIdentity::withParent(FileURL(folder / "a/b/c"), [](int parent, const std::string& name) {
        struct stat st {};
        // EXPECT, not ASSERT: this body returns an int, and the bare return inside ASSERT compiles
        // only in a function returning void.
        EXPECT_EQ(::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
        return static_cast<int>(st.st_size);
    });
    EXPECT_EQ(size, 3);
    // Derives from nothing, so the test passes only if the walk lets through an exception type it
    // can't know, without wrapping it in an IdentityError.
    struct BodyFailure {};
    EXPECT_THROW(FileIdentity::withParent(FileURL(folder / "a/b/c"),
                                          [](int, const std::string&) -> int { throw BodyFailure{}; }),
                 BodyFailure);
    EXPECT_THROW(FileIdentity::read(FileURL(folder / "a/missing/c")), IdentityError);
    EXPECT_EQ(openDescriptorCount(), before);
}

// A link's size is the length of its target text, 6 bytes here, while the target file holds 10.
// Following the link would therefore show up in the size as well as in the inode.
TEST(FileIdentity, FinalLinkGivesTheLinksOwnIdentity) {
    ScratchFolder folder;
    folder.file("target", "0123456789");
    const std::string link = folder.symlink("target", "link");
    const FileIdentity id = FileIdentity::read(FileURL(link));
    EXPECT_TRUE(id.isSymbolicLink());
    EXPECT_EQ(id.size, 6);  // "target"
    EXPECT_NE(id.inode, FileIdentity::read(FileURL(folder / "target")).inode);
}

TEST(FileIdentity, LinkOrGapAboveTheNameIsUnavailable) {
    ScratchFolder folder;
    folder.folder("real/inner");
    folder.file("real/inner/file");
    folder.file("plain");
    folder.symlink("real", "linkedDir");
    folder.symlink(folder / "real", "absoluteLink");
    // Covers a relative and an absolute link above the name, a gap in the middle, a missing last
    // name and a plain file used as a folder. All five must end in the same code and text,
    // although the two link paths would lead to existing objects if links were followed.
    for (const char* relative :
         {"linkedDir/inner/file", "absoluteLink/inner", "real/missing/file", "real/inner/missing", "plain/below"}) {
        SCOPED_TRACE(relative);
        try {
            FileIdentity::read(FileURL(folder / relative));
            ADD_FAILURE() << "read succeeded";
        } catch (const IdentityError& error) {
            EXPECT_EQ(error.code(), IdentityError::Code::unavailable);
            EXPECT_STREQ(error.what(), unavailableText);
        }
    }
    // The same object is readable by its real path.
    EXPECT_NO_THROW(FileIdentity::read(FileURL(folder / "real/inner/file")));
}

TEST(FileIdentity, IneligiblePathsAreRefusedBeforeAnythingIsOpened) {
    ScratchFolder folder;
    folder.file("file");
    // The explicit length 12 in the last entry keeps the NUL byte inside the string. Without it
    // the text would end at "/etc/pass", which is a well-formed path and so no longer tests the
    // refusal.
    for (const std::string& path : {folder / "./file", folder / "../" + folder.path().substr(1) + "/file",
                                    std::string("/etc/./passwd"), std::string("/etc/.."), std::string("//"),
                                    std::string(""), std::string("etc/passwd"), std::string("/etc/pass\0wd", 12)}) {
        SCOPED_TRACE(path);
        try {
            FileIdentity::read(FileURL(path));
            ADD_FAILURE() << "read succeeded";
        } catch (const IdentityError& error) {
            EXPECT_EQ(error.code(), IdentityError::Code::invalidPath);
            EXPECT_STREQ(error.what(), invalidPathText);
        }
    }
    // The path would resolve to an existing file if ".." were followed, so the flag shows that the
    // refusal comes before the body runs.
    bool called = false;
    EXPECT_THROW(
        FileIdentity::withParent(FileURL("/etc/../etc/passwd"), [&](int, const std::string&) { called = true; }),
        IdentityError);
    EXPECT_FALSE(called);
}

TEST(FileIdentity, ChangesShowAndStillnessDoesNot) {
    ScratchFolder folder;
    const std::string path = folder.file("file", "data");
    const FileIdentity first = FileIdentity::read(FileURL(path));
    EXPECT_EQ(FileIdentity::read(FileURL(path)), first);

    // Changing the permissions touches neither content nor inode, so size and inode must stay
    // equal while the identity as a whole differs.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const FileIdentity afterChmod = FileIdentity::read(FileURL(path));
    EXPECT_NE(afterChmod, first);
    EXPECT_EQ(afterChmod.size, first.size);
    EXPECT_EQ(afterChmod.inode, first.inode);

    // A second hard link raises the link count of the shared inode from 1 to 2. Both names must
    // then read as equal, since the name is not part of the identity.
    ASSERT_EQ(::link(path.c_str(), (folder / "second").c_str()), 0);
    const FileIdentity linked = FileIdentity::read(FileURL(path));
    EXPECT_EQ(linked.links, 2u);
    EXPECT_NE(linked, afterChmod);
    EXPECT_EQ(FileIdentity::read(FileURL(folder / "second")), linked);
}

TEST(FileIdentity, EveryFieldTakesPartInEqualityAndHashing) {
    const FileIdentity base = sample();
    std::unordered_set<FileIdentity> seen{base};
    // One entry for each field, each flipping the lowest bit, the smallest change a field can
    // have. A field added to FileIdentity needs an entry here, or nothing checks that equality
    // notices it.
    const std::vector<std::function<void(FileIdentity&)>> changes = {
        [](FileIdentity& i) { i.device ^= 1; },
        [](FileIdentity& i) { i.inode ^= 1; },
        [](FileIdentity& i) { i.mode ^= 1; },
        [](FileIdentity& i) { i.owner ^= 1; },
        [](FileIdentity& i) { i.links ^= 1; },
        [](FileIdentity& i) { i.size ^= 1; },
        [](FileIdentity& i) { i.modifiedSeconds ^= 1; },
        [](FileIdentity& i) { i.modifiedNanoseconds ^= 1; },
        [](FileIdentity& i) { i.changedSeconds ^= 1; },
        [](FileIdentity& i) { i.changedNanoseconds ^= 1; },
        [](FileIdentity& i) { i.flags ^= 1; },
    };
    for (size_t n = 0; n < changes.size(); ++n) {
        FileIdentity changed = base;
        changes[n](changed);
        EXPECT_NE(changed, base) << "field " << n;
        // The set already holds the base and every earlier variant, so a successful insertion
        // means this one equals none of them, not just that it differs from the base.
        EXPECT_TRUE(seen.insert(changed).second) << "field " << n;
    }
    EXPECT_EQ(std::hash<FileIdentity>{}(sample()), std::hash<FileIdentity>{}(base));
    FileIdentity times;
    times.modifiedSeconds = 10;
    times.modifiedNanoseconds = 500'000'000;
    // 500,000,000 nanoseconds are half a second, so the sum is 10 + 0.5, a value that a double
    // holds exactly.
    EXPECT_DOUBLE_EQ(times.modified(), 10.5);
}

TEST(FileIdentity, StatxRecordMapsOntoTheFields) {
    sorvel::StatxRecord record;
    record.device = 0x1234'5678'9ABC'DEF0ULL;
    record.inode = 42;
    record.mode = 040755;
    record.uid = 501;
    record.gid = 20;
    record.nlink = 0xFFFF'FFFFu;
    record.size = 4096;
    record.modified = {100, 200};
    record.changed = {300, 400};
    // Three attributes go in and two flags come out: the mount root bit has no counterpart in the
    // identity, so the attributes must be translated one by one and not copied as a whole.
    record.attributes = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND | STATX_ATTR_MOUNT_ROOT;
    const FileIdentity id = FileIdentity::fromStatx(record);
    EXPECT_EQ(id.device, record.device);
    EXPECT_EQ(id.inode, 42u);
    EXPECT_EQ(id.mode, 040755);
    EXPECT_EQ(id.owner, 501u);
    EXPECT_EQ(id.links, 0xFFFF'FFFFu);
    EXPECT_EQ(id.size, 4096);
    EXPECT_EQ(id.modifiedSeconds, 100);
    EXPECT_EQ(id.modifiedNanoseconds, 200);
    EXPECT_EQ(id.changedSeconds, 300);
    EXPECT_EQ(id.changedNanoseconds, 400);
    EXPECT_EQ(id.flags, FileIdentity::immutableFlag | FileIdentity::appendOnlyFlag);
    EXPECT_TRUE(id.isDirectory());
}

TEST(FileIdentity, InodeAttributesReachTheFlags) {
    ScratchFolder folder;
    const std::string path = folder.file("file", "x");
    struct Case {
        int attribute;
        uint32_t flag;
    };
    for (const Case& c :
         {Case{FS_IMMUTABLE_FL, FileIdentity::immutableFlag}, Case{FS_APPEND_FL, FileIdentity::appendOnlyFlag}}) {
        // Reading access is enough for the attribute calls. The same descriptor serves to set the
        // flag and to take it away again, because an immutable file can't be opened for writing.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int attributes = 0;
        bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0;
        // FS_IOC_SETFLAGS replaces the whole set of attributes, so the new one is added to those
        // just read. The untouched value stays in attributes for restoring them.
        int withFlag = attributes | c.attribute;
        set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &withFlag) == 0;
        if (!set) {
            ::close(fd);
            GTEST_SKIP() << "cannot set inode attributes here (needs root and a supporting file system)";
        }
        // The identity is read while the attribute is set, and the attributes are restored before
        // any expectation. An immutable or append-only file can't be removed, so leaving the flag
        // on would block the cleanup of the folder.
        const FileIdentity id = FileIdentity::read(FileURL(path));
        ::ioctl(fd, FS_IOC_SETFLAGS, &attributes);
        ::close(fd);
        EXPECT_EQ(id.flags, c.flag);
    }
    EXPECT_EQ(FileIdentity::read(FileURL(path)).flags, 0u);
}

template <class Json>
void expectJSONRoundTrip() {
    const FileIdentity id = sample();
    const Json encoded = id;
    const std::string text = encoded.dump();
    // Passing through a double would turn 9007199254740993 into 9007199254740992, and passing
    // through a signed integer would write the device as -2.
    EXPECT_NE(text.find("\"inode\":9007199254740993"), std::string::npos) << text;
    EXPECT_NE(text.find("\"device\":18446744073709551614"), std::string::npos) << text;
    EXPECT_EQ(Json::parse(text).template get<FileIdentity>(), id);

    FileIdentity top = id;
    top.inode = UINT64_MAX;
    EXPECT_EQ(Json::parse(Json(top).dump()).template get<FileIdentity>().inode, UINT64_MAX);
}

TEST(FileIdentity, JSONKeepsLargeIntegersExact) {
    expectJSONRoundTrip<nlohmann::json>();
    // The plain type sorts its keys and the ordered type keeps insertion order. They are separate
    // types, so the conversions have to work for both.
    expectJSONRoundTrip<nlohmann::ordered_json>();
}

TEST(FileIdentity, JSONWritesKeysInFieldOrder) {
    // Only the ordered type can show the order in which the keys were written, as nlohmann::json
    // would return them sorted.
    const nlohmann::ordered_json encoded = sample();
    std::vector<std::string> keys;
    for (const auto& [key, value] : encoded.items()) {
        keys.push_back(key);
        EXPECT_TRUE(value.is_number_integer()) << key;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"device", "inode", "mode", "owner", "links", "size", "modifiedSeconds",
                                              "modifiedNanoseconds", "changedSeconds", "changedNanoseconds", "flags"}));
}

TEST(FileIdentity, JSONDecodingIsStrictAboutKeysAndRanges) {
    const nlohmann::json good = sample();

    nlohmann::json extra = good;
    extra["comment"] = "ignored";
    EXPECT_EQ(extra.get<FileIdentity>(), sample());

    struct Case {
        const char* key;
        nlohmann::json value;
    };  // value null: key removed
    // The too-large numbers lie one past the limit of their field: 65536 for 16 bits, 4294967296
    // for 32 and 9223372036854775808 for signed 64. The library's own conversion casts silently,
    // so 65536 would become mode 0 and 1.0 would pass as 1; decoding has to check before it
    // converts.
    const Case failures[] = {
        {"flags", nullptr},
        {"inode", nullptr},
        {"mode", 65536},
        {"links", 4294967296LL},
        {"owner", -1},
        {"inode", -1},
        {"device", -1},
        {"inode", 1.0},
        {"inode", "42"},
        {"size", 9223372036854775808ULL},
        {"modifiedSeconds", true},
        {"flags", 4294967296LL},
    };
    for (const Case& c : failures) {
        nlohmann::json broken = good;
        if (c.value.is_null())
            broken.erase(c.key);
        else
            broken[c.key] = c.value;
        EXPECT_THROW(broken.get<FileIdentity>(), nlohmann::json::exception) << c.key << " = " << c.value.dump();
        // Going through text repeats the case with the ordered type. The kind of number survives,
        // since 1.0 is dumped with its decimal point and parsed as a float again.
        EXPECT_THROW(nlohmann::ordered_json::parse(broken.dump()).get<FileIdentity>(),
                     nlohmann::ordered_json::exception)
            << c.key;
    }
    EXPECT_THROW(nlohmann::json::array().get<FileIdentity>(), nlohmann::json::exception);

    // The counterpart to the failures above: 65535 and 4294967295 are one below the refused values
    // and must still decode, as must the lowest signed and highest unsigned 64-bit numbers.
    nlohmann::json limits = good;
    limits["mode"] = 65535;
    limits["links"] = 4294967295LL;
    limits["size"] = INT64_MIN;
    limits["device"] = UINT64_MAX;
    const FileIdentity decoded = limits.get<FileIdentity>();
    EXPECT_EQ(decoded.mode, 65535);
    EXPECT_EQ(decoded.links, 4294967295u);
    EXPECT_EQ(decoded.size, INT64_MIN);
    EXPECT_EQ(decoded.device, UINT64_MAX);
}

TEST(IdentityError, CarriesOneOfTwoTexts) {
    const IdentityError invalid = IdentityError::invalidPath();
    const IdentityError unavailable(IdentityError::Code::unavailable);
    EXPECT_STREQ(invalid.what(), invalidPathText);
    EXPECT_STREQ(unavailable.what(), unavailableText);
    EXPECT_EQ(invalid, IdentityError(IdentityError::Code::invalidPath));
    EXPECT_FALSE(invalid == unavailable);
    // Callers may catch the base class, so the text must be reachable through a reference to it
    // too.
    const sorvel::SorvelError& base = unavailable;
    EXPECT_STREQ(base.what(), unavailableText);
}

}  // namespace
