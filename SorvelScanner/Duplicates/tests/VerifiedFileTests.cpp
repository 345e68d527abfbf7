/*
 * Checks how VerifiedFile identifies, opens and reads files on real files, links, a FIFO and a
 * pipe. Identities must equal those FileIdentity::read gives, and a symbolic link met on the way
 * to a file must stop the access rather than lead elsewhere. Failures are told apart by code:
 * unavailable for links and missing files, invalidPath for paths of an unacceptable form. Reading
 * is tried with a pipe because it can deliver its bytes in pieces.
 */
#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "platform/tests/ScratchFolder.h"
#include "model/IdentityError.h"
#include "model/tests/IdentityErrorCode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace sorvel {
namespace {

using sorvel::testing::identityErrorCode;
using sorvel::testing::ScratchFolder;

TEST(VerifiedFile, IdentitiesAreThoseOfTheComponentWalk) {
    ScratchFolder folder;
    folder.file("dir/file", "contents");
    std::filesystem::create_symlink("file", folder / "dir/link");
    // A folder, a regular file and a link, since the link itself has to be identified and not the
    // file it points to.
    for (const char* relative : {"dir", "dir/file", "dir/link"}) {
        const FileURL url(folder / relative);
        EXPECT_EQ(VerifiedFile::identityAt(url), FileIdentity::read(url)) << relative;
    }
    EXPECT_TRUE(VerifiedFile::identityAt(FileURL(folder / "dir/link")).isSymbolicLink());
    EXPECT_EQ(VerifiedFile::identityAt(FileURL("/", true)), FileIdentity::read(FileURL("/", true)));
}

TEST(VerifiedFile, NoLinkIsFollowedAnywhereAndOddPathsAreRefused) {
    ScratchFolder folder;
    folder.file("dir/file", "contents");
    std::filesystem::create_directory_symlink(folder / "dir", folder / "dirlink");
    std::filesystem::create_symlink(folder / "dir/file", folder / "dir/filelink");
    using Code = IdentityError::Code;
    // The same file opens by its plain path, so the refusals below come from the links and not
    // from the file.
    EXPECT_TRUE(VerifiedFile::open(FileURL(folder / "dir/file")));
    EXPECT_EQ(identityErrorCode([&] { VerifiedFile::open(FileURL(folder / "dirlink/file")); }), Code::unavailable);
    EXPECT_EQ(identityErrorCode([&] { VerifiedFile::open(FileURL(folder / "dir/filelink")); }), Code::unavailable);
    EXPECT_EQ(identityErrorCode([&] { VerifiedFile::identityAt(FileURL(folder / "dirlink/file")); }),
              Code::unavailable);
    EXPECT_EQ(identityErrorCode([&] { VerifiedFile::identityAt(FileURL(folder / "dir/missing")); }), Code::unavailable);
    // The explicit length 10 keeps the NUL in the middle: nine characters plus the literal's
    // terminator. Built without a length, the string would end at "dir/fi".
    for (const std::string& odd : {folder / "dir/../dir/file", folder / "./dir/file", std::string("relative/file"),
                                   std::string(""), std::string("/"), folder / std::string("dir/fi\0le", 10)}) {
        EXPECT_EQ(identityErrorCode([&] { VerifiedFile::open(FileURL(odd)); }), Code::invalidPath) << odd;
    }
    EXPECT_EQ(identityErrorCode([&] { VerifiedFile::identityAt(FileURL(folder / "dir/../dir")); }), Code::invalidPath);
}

// A blocking open of a FIFO for reading waits until some writer opens it, and none ever does here,
// so a blocking open would hang the test.
TEST(VerifiedFile, OpeningAFifoDoesNotWait) {
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    const UniqueFd fd = VerifiedFile::open(FileURL(folder / "fifo"));
    ASSERT_TRUE(fd);
    EXPECT_FALSE(VerifiedFile::identityOf(fd.get())->isRegular());
}

TEST(VerifiedFile, ReadsGoOnAfterShortReadsUntilFullOrEnded) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd reader(ends[0]);
    UniqueFd writer(ends[1]);
    ASSERT_EQ(::write(writer.get(), "abc", 3), 3);
    // The buffer wants 6 bytes and the pipe holds 3 at first, so the read may have to go on after
    // a short one. Of the 8 bytes written, "abcdef" fills the buffer and "gh" stays for the second
    // read.
    std::thread later([&] { (void)!::write(writer.get(), "defgh", 5); });
    std::vector<std::uint8_t> buffer(6);
    const auto first = VerifiedFile::read(reader.get(), buffer, FileURL("/pipe"));
    later.join();
    EXPECT_EQ(first.count, 6u);
    EXPECT_FALSE(first.reachedEnd);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "abcdef");
    // The pipe reports its end only once the write end is closed; with it open, the second read
    // would wait for more after "gh".
    writer.reset();
    const auto rest = VerifiedFile::read(reader.get(), buffer, FileURL("/pipe"));
    EXPECT_EQ(rest.count, 2u);
    EXPECT_TRUE(rest.reachedEnd);
}

}  // namespace
}  // namespace sorvel
