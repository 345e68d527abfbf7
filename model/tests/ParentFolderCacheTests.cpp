/*
 * Checks that a cache which keeps a parent folder open between reads returns the same identities
 * and the same error codes as a direct FileIdentity::read. Both tests build a small tree in a
 * ScratchFolder and send several paths through one cache, so the order of the paths matters: each
 * read starts from what the earlier ones left behind. The second test covers a folder that is
 * renamed while the cache still holds it.
 */
#include "model/ParentFolderCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "IdentityErrorCode.h"
#include "platform/tests/ScratchFolder.h"

using sorvel::FileIdentity;
using sorvel::FileURL;
using sorvel::IdentityError;
using sorvel::ParentFolderCache;
using sorvel::testing::identityErrorCode;
using sorvel::testing::ScratchFolder;

namespace {

// Reads hopping between folders, back to one already left, and the same refusals as the uncached read.
TEST(ParentFolderCache, ReadsAndRefusesAsTheUncachedRead) {
    ScratchFolder folder;
    folder.folder("a/inner");
    folder.file("a/one", "1");
    folder.file("a/two", "22");
    folder.file("a/inner/three", "333");
    folder.symlink("a", "linked");
    ParentFolderCache cache;
    for (const char* relative :
         {"a/one", "a/two", "a/inner", "a/inner/", "a/inner/three", "a//inner/three", "a/one", "linked", "/"}) {
        SCOPED_TRACE(relative);
        // "/" is already absolute and is used as it stands; the other entries are joined to the
        // scratch folder.
        const FileURL url(relative[0] == '/' ? std::string(relative) : folder / relative);
        EXPECT_EQ(cache.read(url), FileIdentity::read(url));
        EXPECT_EQ(FileIdentity::fromStatx(cache.status(url)), FileIdentity::read(url));
    }
    for (const std::string& path :
         {folder / "linked/one", folder / "a/missing", folder / "a/one/below", folder / "a/./one",
          std::string("relative/one"), folder / "a/inner/..", folder / "a/.", folder / "a/inner/three/.."}) {
        SCOPED_TRACE(path);
        // The expected code comes from the uncached read rather than a literal, so both must
        // refuse alike.
        EXPECT_EQ(identityErrorCode([&] { cache.read(FileURL(path)); }),
                  identityErrorCode([&] { FileIdentity::read(FileURL(path)); }));
        EXPECT_EQ(identityErrorCode([&] { cache.status(FileURL(path)); }),
                  identityErrorCode([&] { FileIdentity::read(FileURL(path)); }));
    }
}

// What the kept folder gives once its path names another folder: the entries of the folder it opened.
TEST(ParentFolderCache, KeepsReadingTheFolderItOpened) {
    ScratchFolder folder;
    folder.folder("a");
    folder.file("a/file", "old");
    ParentFolderCache cache;
    const FileIdentity before = cache.read(FileURL(folder / "a/file"));
    std::filesystem::rename(folder / "a", folder / "moved");
    folder.folder("a");
    folder.file("a/file", "a new file");
    // The path now leads to the new file, but the cache still reports the old one, which lives on
    // under "moved".
    EXPECT_EQ(cache.read(FileURL(folder / "a/file")), before);
    EXPECT_NE(FileIdentity::read(FileURL(folder / "a/file")), before);
}

}  // namespace
