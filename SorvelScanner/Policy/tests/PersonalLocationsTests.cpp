/*
 * Checks which places under a home are refused and with which exact sentence, where no reason
 * means the item may be chosen. Standard folders are protected only as a whole, while personal
 * data is protected with all that lies beneath it. Browser profiles are protected except for
 * certain cache folders inside them. The rows are built once from a home and then asked about one
 * path after another.
 */
#include "SorvelScanner/Policy/FilePolicy.h"
#include "PolicyTestTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using testing::dataText;
using testing::profileText;

// Follows the last part of the folder's name, so "Library/Caches" is reported as "Caches is a
// standard folder...".
const std::string standard = " is a standard folder and is protected. Choose the individual items inside it instead.";
const std::string photoText = "Photo libraries are protected. Manage them in Photos.";

TEST(PersonalLocationsTest, Reasons) {
    const FileURL home("/Users/u", true);
    const std::string support = "/Users/u/Library/Application Support/";
    struct Case {
        std::string path;
        std::optional<std::string> reason;
    };
    // The rows differ in reach. Downloads is refused but setup.dmg in it is not, whereas cache2 in
    // a data folder stays refused despite its name. A photo library is found by the extension of a
    // folder along the path, in either case and outside the home too. A browser cache is free only
    // below a valid profile folder: "Default/Cache" passes, but "Profile 1a/Cache" and a Cache
    // directly in the browser's folder do not. The Opera rows also free a cache that sits directly
    // in the browser's folder.
    const std::vector<Case> cases = {
        {"/Users/u", "Your home folder is protected."},
        {"/Users/u/", "Your home folder is protected."},
        {"/Users/u/Library/Caches", "Caches" + standard},
        {"/Users/u/Library/Saved Application State", "Saved Application State" + standard},
        {"/Users/u/Downloads", "Downloads" + standard},
        {"/Users/u/Downloads/setup.dmg", std::nullopt},
        {"/Users/u/Library/Caches/com.example.app", std::nullopt},
        {"/Users/u/documents", std::nullopt},  // case kept: not the Documents folder here
        {"/Users/u/Documents/Photos Library.photoslibrary/database", photoText},
        {"/Volumes/Disk/Old.PhotosLibrary/x", photoText},
        {"/Users/u/Pictures/.photoslibrary", std::nullopt},  // a hidden name has no extension
        {"/Users/u/.ssh/known_hosts", dataText},
        {"/Users/u/.ssh", dataText},
        {support + "Firefox/Profiles/a.default/cache2", dataText},
        {support + "Google/Chrome/Profile 12/Code Cache/js", std::nullopt},
        {support + "Google/Chrome/Default/Cache/x", std::nullopt},
        {support + "Google/Chrome/Guest Profile/GPUCache", std::nullopt},
        {support + "Google/Chrome/Profile 1a/Cache", "Google Chrome" + profileText},
        {support + "Google/Chrome/Default/History", "Google Chrome" + profileText},
        {support + "Google/Chrome/Default", "Google Chrome" + profileText},
        {support + "Google/Chrome/Cache", "Google Chrome" + profileText},
        {support + "Google/Chrome", "Google Chrome" + profileText},
        {support + "Google/Chrome Beta/Default/cache", "Chrome Beta" + profileText},  // names are exact
        {support + "com.operasoftware.Opera/GPUCache", std::nullopt},
        {support + "com.operasoftware.Opera/Cookies", "Opera" + profileText},
        {support + "com.operasoftware.OperaGX/Default/Cache", std::nullopt},
        {support + "com.operasoftware.OperaGX/Default/History", "Opera GX" + profileText},
        {support + "Arc/User Data/Profile 3/ShaderCache/a", std::nullopt},
        {support + "Google/ChromeX/Default", std::nullopt},
        {"/Users/other/.ssh", std::nullopt},
    };
    const PersonalLocations locations(home);
    for (const auto& c : cases) {
        // The prepared object and the static call that takes the home each time must give the same
        // answer for every row.
        EXPECT_EQ(locations.protectionReason(FileURL(c.path)), c.reason) << c.path;
        EXPECT_EQ(FilePolicy::personalProtectionReason(FileURL(c.path), home), c.reason) << c.path;
    }
}

TEST(PersonalLocationsTest, BuiltFromTheHome) {
    const PersonalLocations locations(FileURL("/Users/u/", true));
    EXPECT_EQ(locations.home.key(), "/Users/u");
    // Asserted rather than expected, because index 8 is read next and a shorter list would be read
    // out of bounds. The index also ties this test to the order of the rows.
    ASSERT_EQ(locations.folders.size(), 15u);
    EXPECT_EQ(locations.folders[8].name, "Library/Application Support");
    EXPECT_EQ(locations.folders[8].path.key(), "/Users/u/Library/Application Support");
    EXPECT_EQ(locations.data.size(), 11u);
    ASSERT_EQ(locations.profiles.size(), 11u);
    // The leading "/" counts as a component, so in a path beneath this folder index 7 is the first
    // name inside it, such as Default.
    EXPECT_EQ(locations.profiles[0].componentCount, 7u);  // "/", Users, u, Library, Application Support, Google, Chrome
    EXPECT_FALSE(locations.profiles[0].opera);
    EXPECT_TRUE(locations.profiles[9].opera);
    EXPECT_TRUE(locations.profiles[10].opera);
}

TEST(PersonalLocationsTest, ProfileFolderNames) {
    // Besides the two fixed names, a match is "Profile", one space and then digits up to the end.
    // A second space, a minus sign or a trailing letter breaks that, and a bare "Profile " has no
    // digit.
    for (const char* name : {"Default", "Guest Profile", "Profile 1", "Profile 12"})
        EXPECT_TRUE(PersonalLocations::isProfileFolderName(name)) << name;
    for (const char* name : {"Profile", "Profile ", "Profile 1a", "profile 1", "Profile  1", "default", "Profile -1"})
        EXPECT_FALSE(PersonalLocations::isProfileFolderName(name)) << name;
}

}  // namespace
}  // namespace sorvel
