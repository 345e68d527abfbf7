/*
 * Checks how a FileURL splits its path into last component, parent and extension, and how
 * appending joins a name on.
 */
#include "platform/FileURL.h"

#include <gtest/gtest.h>

using sorvel::FileURL;

TEST(FileURL, ComponentsAndAppending) {
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* ext;
    };
    // The root is its own parent. A dot that starts or ends the name gives no extension, and
    // b.tar.gz yields only gz.
    for (const Case& c :
         {Case{"/", "", "/", ""}, Case{"/Users", "Users", "/", ""}, Case{"/a/b.tar.gz/", "b.tar.gz", "/a", "gz"},
          Case{"/a/.profile", ".profile", "/a", ""}, Case{"/a/name.", "name.", "/a", ""}}) {
        FileURL url(c.path);
        EXPECT_EQ(url.lastPathComponent(), c.last) << c.path;
        EXPECT_EQ(url.deletingLastPathComponent().path, c.parent) << c.path;
        EXPECT_EQ(url.pathExtension(), c.ext) << c.path;
    }
    EXPECT_EQ(FileURL("/").appending("Users").path, "/Users");
    // The path gains no trailing slash for a directory; the flag carries that.
    EXPECT_EQ(FileURL("/Volumes/Data").appending("a", true).path, "/Volumes/Data/a");
    EXPECT_TRUE(FileURL("/x").appending("a", true).isDirectory);
}
