// The names and links an update archive may hold: none that leads outside the installation.
#include "SorvelApp/Updates/Logic/UpdateArchive.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(UpdateArchive, NamesAndLinksStayInside) {
    EXPECT_TRUE(UpdateArchive::isContainedName("bin/x"));
    EXPECT_TRUE(UpdateArchive::isContainedName("./bin/x"));
    EXPECT_FALSE(UpdateArchive::isContainedName("bin/../../x"));
    EXPECT_FALSE(UpdateArchive::isContainedName("/bin/x"));
    EXPECT_FALSE(UpdateArchive::isContainedName("."));
    EXPECT_TRUE(UpdateArchive::isContainedLink("a/b/link", "../c"));
    EXPECT_TRUE(UpdateArchive::isContainedLink("a/link", "../c"));
    EXPECT_FALSE(UpdateArchive::isContainedLink("link", "../c"));
    EXPECT_FALSE(UpdateArchive::isContainedLink("a/link", "b/../../../c"));
    EXPECT_FALSE(UpdateArchive::isContainedLink("a/link", "/c"));
}

}  // namespace
}  // namespace sorvel
