#include "link_launcher/LinkLauncher.h"

#include "link_launcher/tests/MoverAlerts.h"
#include "platform/LinkLauncherKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

namespace sorvel {

void PrintTo(const LaunchRequest& request, std::ostream* out) {
    *out << request.executable;
    for (const auto& argument : request.arguments) *out << " [" << argument << "]";
}

namespace {

using Dictionary = PropertyListValue::Dictionary;

LauncherLink link() {
    LauncherLink link;
    link.name = "Mover";
    link.volumeName = "Travel";
    link.target = "/media/u/Travel/Sorvel/Mover.app";
    link.bundleIdentifier = "com.example.mover";
    link.volumeIdentity = "2f1c-77";
    return link;
}

LinkTarget movedApp() { return {true, "2f1c-77", "com.example.mover", "mover"}; }

using MoverAlerts::anotherApp;
using MoverAlerts::damaged;
using MoverAlerts::notConnected;
const LauncherAlert noExecutable{"\u201CMover\u201D couldn't open", "The app's executable is missing or damaged."};

TEST(LinkLauncherDecision, ChecksTheLinkTheDriveTheAppAndItsExecutableInThatOrder) {
    struct Case {
        const char* what;
        std::function<void(LauncherLink&, LinkTarget&)> change;
        LinkLauncher::Decision expected;
    };
    const std::vector<std::string> documents{"/home/u/a b.txt", "-style=x"};
    const LaunchRequest launch{"/media/u/Travel/Sorvel/Mover.app/Contents/MacOS/mover", documents};
    const std::vector<Case> cases{
        {"the moved app", [](auto&, auto&) {}, launch},
        {"no target", [](auto& l, auto&) { l.target.reset(); }, damaged},
        {"a relative target", [](auto& l, auto&) { l.target = "Sorvel/Mover.app"; }, damaged},
        {"a target holding NUL", [](auto& l, auto&) { l.target = std::string("/media/u\0/x", 11); }, damaged},
        {"no recorded drive identity", [](auto& l, auto&) { l.volumeIdentity.reset(); }, damaged},
        {"an empty drive identity", [](auto& l, auto&) { l.volumeIdentity = ""; }, damaged},
        {"the damaged link before a missing drive",
         [](auto& l, auto& t) {
             l.target.reset();
             t = {};
         },
         damaged},
        {"a link inside the app", [](auto&, auto& t) { t.leavesBundle = true; }, damaged},
        {"a link inside the app, on another drive",
         [](auto&, auto& t) {
             t.leavesBundle = true;
             t.volumeIdentity = "9a9a-01";
         },
         damaged},
        {"nothing at the target", [](auto&, auto& t) { t = {}; }, notConnected},
        {"another drive of the same name", [](auto&, auto& t) { t.volumeIdentity = "9a9a-01"; }, notConnected},
        {"a drive without an identity", [](auto&, auto& t) { t.volumeIdentity.reset(); }, notConnected},
        {"another app", [](auto&, auto& t) { t.bundleIdentifier = "com.example.other"; }, anotherApp},
        {"identifiers differing in case", [](auto&, auto& t) { t.bundleIdentifier = "com.example.Mover"; }, anotherApp},
        {"a folder or file, no identifier", [](auto&, auto& t) { t.bundleIdentifier.reset(); }, anotherApp},
        {"another app, none expected",
         [](auto& l, auto& t) {
             l.bundleIdentifier.clear();
             t.bundleIdentifier = "com.example.other";
         },
         launch},
        {"no executable", [](auto&, auto& t) { t.executable.reset(); }, noExecutable},
        {"an empty executable", [](auto&, auto& t) { t.executable = ""; }, noExecutable},
        {"executable .", [](auto&, auto& t) { t.executable = "."; }, noExecutable},
        {"executable ..", [](auto&, auto& t) { t.executable = ".."; }, noExecutable},
        {"an executable path", [](auto&, auto& t) { t.executable = "../../../../bin/sh"; }, noExecutable},
    };
    for (const auto& c : cases) {
        LauncherLink l = link();
        LinkTarget t = movedApp();
        c.change(l, t);
        EXPECT_EQ(LinkLauncher::decide(l, t, documents), c.expected) << c.what;
    }
}

TEST(LinkLauncherDecision, RelativeDocumentsAreMadeAbsoluteAgainstTheWorkingFolder) {
    const std::string folder = std::filesystem::current_path().string();
    EXPECT_EQ(LinkLauncher::absoluteDocuments({"/home/u/a.txt", "-platform", "--", "notes/b.txt", "../c.txt"}),
              (std::vector<std::string>{"/home/u/a.txt", folder + "/-platform", folder + "/--", folder + "/notes/b.txt",
                                        folder + "/../c.txt"}));
}

TEST(LinkLauncherDecision, ReadsOnlyStringKeysAndFallsBackToTheWrittenDefaults) {
    const Dictionary full{{"CFBundleDisplayName", "Mover Pro"},
                          {"CFBundleName", "Mover"},
                          {std::string(LinkLauncherKeys::targetKey), "/media/u/T/Sorvel/Mover.app"},
                          {std::string(LinkLauncherKeys::bundleKey), "com.example.mover"},
                          {std::string(LinkLauncherKeys::volumeKey), "T"},
                          {std::string(LinkLauncherKeys::volumeIdentityKey), "ext4:1:/dev/sdb1"}};
    EXPECT_EQ(LauncherLink::from(full),
              (LauncherLink{"Mover Pro", "T", "/media/u/T/Sorvel/Mover.app", "com.example.mover", "ext4:1:/dev/sdb1"}));

    const Dictionary numbers{{"CFBundleDisplayName", 7},
                             {"CFBundleName", "Mover"},
                             {std::string(LinkLauncherKeys::targetKey), true},
                             {std::string(LinkLauncherKeys::volumeKey), PropertyListValue::Array{"T"}},
                             {std::string(LinkLauncherKeys::volumeIdentityKey), 3}};
    EXPECT_EQ(LauncherLink::from(numbers),
              (LauncherLink{"Mover", "your external drive", std::nullopt, "", std::nullopt}));

    const LauncherLink none = LauncherLink::from({});
    EXPECT_EQ(none, (LauncherLink{"This app", "your external drive", std::nullopt, "", std::nullopt}));
    // Without a volume name the texts name the drive in general words.
    LauncherLink unnamed = link();
    unnamed.name = none.name;
    unnamed.volumeName = none.volumeName;
    EXPECT_EQ(LinkLauncher::decide(unnamed, {}, {}),
              LinkLauncher::Decision(LauncherAlert{"\u201CThis app\u201D is on \u201Cyour external drive\u201D",
                                                   "Connect \u201Cyour external drive\u201D and open This app again. "
                                                   "Sorvel moved this app to that drive to save space on your Mac.",
                                                   true}));
}

// Sorvel counts an open as failed from the launcher's exit status: only a start or the drive reminder is an open.
TEST(LinkLauncherDecision, TheExitStatusTellsAFailedOpen) {
    const std::vector<std::pair<std::variant<pid_t, LauncherAlert>, int>> cases{
        {pid_t{4242}, 0},
        {notConnected, 0},
        {damaged, 1},
        {anotherApp, 1},
        {LauncherAlert::openingFailed("Mover", "Permission denied"), 1},
    };
    for (const auto& [outcome, status] : cases) {
        const auto* alert = std::get_if<LauncherAlert>(&outcome);
        EXPECT_EQ(LinkLauncher::exitStatus(outcome), status) << (alert ? alert->title : "started");
    }
}

}  // namespace
}  // namespace sorvel
