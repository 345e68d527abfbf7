/*
 * Checks which running apps a cleanup may ask to quit and which ones stand in its way. Both tests
 * feed tables of cases to static functions of CleanupRunningApp, with apps and providers given as
 * plain values, so apart from this process's own pid nothing depends on what is really running.
 * The first test covers the permission to quit and how a listed app turns into a
 * CleanupRunningApp. The second covers matching by identifier or by path, and the later question
 * of which identifiers are still running.
 */
#include "SorvelScanner/Cleanup/CleanupRunningApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace sorvel {
namespace {

using Policy = RunningApplication::ActivationPolicy;

TEST(CleanupRunningAppTest, WhoMayBeAskedToQuit) {
    const FileURL tool("/Applications/Tool.app", true);
    struct Case {
        std::string name;
        std::int32_t pid;
        std::optional<std::string> bundleID;
        std::optional<FileURL> bundle;
        Policy policy;
        // The bundle being uninstalled, if there is one. It lifts the refusal of an accessory app
        // when it equals that app's own bundle; a prohibited app stays refused even with that
        // match.
        std::optional<FileURL> appBundle;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a regular app", 4000, "com.example.tool", tool, Policy::regular, std::nullopt, true},
        {"without a bundle", 4000, "com.example.tool", std::nullopt, Policy::regular, std::nullopt, true},
        {"this process", static_cast<std::int32_t>(::getpid()), std::nullopt, std::nullopt, Policy::regular,
         std::nullopt, false},
        {"this app by identifier", 4000, "local.sorvel.app", std::nullopt, Policy::regular, std::nullopt, false},
        {"Finder", 4000, "com.apple.finder", std::nullopt, Policy::regular, std::nullopt, false},
        {"a system app", 4000, "com.example.system", FileURL("/System/Applications/Mail.app", true), Policy::regular,
         std::nullopt, false},
        {"a status app", 4000, "com.example.tool", tool, Policy::accessory, std::nullopt, false},
        {"a status app being uninstalled", 4000, "com.example.tool", tool, Policy::accessory, tool, true},
        {"a status app, another uninstalled", 4000, "com.example.tool", tool, Policy::accessory,
         FileURL("/Applications/Other.app", true), false},
        {"background only", 4000, "com.example.tool", tool, Policy::prohibited, tool, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupRunningApp::canRequestQuitFor(c.pid, c.bundleID, c.bundle, c.policy, c.appBundle), c.expected)
            << c.name;
    // Pins the length of the list, so adding or removing an identifier there has to be matched
    // here.
    EXPECT_EQ(CleanupRunningApp::neverQuitBundleIDs().size(), 10u);

    // The entry has a pid and a bundle identifier but no name, so the result falls back to
    // "Application".
    const auto apps =
        CleanupRunningApp::running(std::nullopt, {{4000, std::nullopt, "com.example.tool", std::nullopt}});
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].name, "Application");
    EXPECT_EQ(apps[0].identifiers, (std::set<std::string>{"com.example.tool"}));
    EXPECT_TRUE(apps[0].canRequestQuit);
}

TEST(CleanupRunningAppTest, BlockingApps) {
    // Helper may not be asked to quit, yet the folder cases expect its pid: blocking() reports an
    // app whatever that flag says. Loose has no bundle, so it can be matched by identifier but not
    // by path.
    const std::vector<CleanupRunningApp> listed = {
        {1, "Editor", {"com.example.editor"}, true, FileURL("/Applications/Editor.app", true)},
        {2, "Helper", {"com.example.helper"}, false, FileURL("/Users/me/Tools/Helper.app", true)},
        {3, "Loose", {"com.example.loose"}, true, std::nullopt},
    };
    const CleanupRunningApp::Provider provider = [&] { return listed; };
    auto pids = [](const std::vector<CleanupRunningApp>& apps) {
        std::vector<std::int32_t> ids;
        for (const auto& app : apps) ids.push_back(app.processID);
        return ids;
    };
    struct Case {
        std::string name;
        std::set<std::string> identifiers;
        // Identifiers left out of the answer even when they are also asked for. They reach
        // blocking() through a callback, not as a plain set.
        std::set<std::string> aside;
        std::set<std::string> paths;
        std::vector<std::int32_t> expected;
    };
    // Paths match whole components: "/Users/me/Tools" contains "/Users/me/Tools/Helper.app", while
    // "/Users/me/Tool" is merely the start of the same text and matches nothing.
    const std::vector<Case> cases = {
        {"nothing asked", {}, {}, {}, {}},
        {"by identifier, in the provider's order", {"com.example.loose", "com.example.editor"}, {}, {}, {1, 3}},
        {"a bundle inside a selected folder", {}, {}, {"/Users/me/Tools"}, {2}},
        {"a selected bundle itself", {}, {}, {"/Users/me/Tools/Helper.app"}, {2}},
        {"a name prefix is no folder", {}, {}, {"/Users/me/Tool"}, {}},
        {"an identifier set aside", {"com.example.editor", "com.example.loose"}, {"com.example.editor"}, {}, {3}},
    };
    for (const auto& c : cases) {
        const auto aside = c.aside;
        EXPECT_EQ(pids(CleanupRunningApp::blocking(
                      provider, c.identifiers, [aside] { return aside; }, c.paths)),
                  c.expected)
            << c.name;
    }
    // The answer holds the asked identifiers that are also listed, so "com.example.gone" drops
    // out, and an empty listing gives an empty set.
    EXPECT_EQ(CleanupRunningApp::stillRunning({"com.example.helper", "com.example.gone"}, listed),
              (std::set<std::string>{"com.example.helper"}));
    EXPECT_TRUE(CleanupRunningApp::stillRunning({"com.example.helper"}, {}).empty());
}

}  // namespace
}  // namespace sorvel
