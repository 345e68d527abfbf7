#include "platform/SetIdEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel {
namespace {

TEST(SetIdEnvironment, KeepsOnlyWhatSelectsNoCode) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"DISPLAY=:0", true},
        {"HOME=/home/a", true},
        {"LC_ALL=de_DE.UTF-8", true},
        {"SORVEL_SCAN_PATH=/home/a", true},
        {"SORVEL_RENDER_PNG=/home/a/t.png", true},
        {"SORVEL_WIDGET_PROBE=/tmp/w", false},
        {"SORVEL_TEST_HELPER_SOCKET=/tmp/s", false},
        {"SORVEL_MASCOT_DIAGNOSTICS=1", false},
        {"QT_QPA_PLATFORM=xcb", true},
        {"QT_QPA_PLATFORM=offscreen", true},
        {"QT_QPA_PLATFORM=vnc:port=5977", false},
        {"QT_QPA_PLATFORM=xcb:foo", false},
        {"QT_QPA_PLATFORM=minimalegl", false},
        {"QT_PLUGIN_PATH=/tmp/p", false},
        {"QT_QPA_PLATFORM_PLUGIN_PATH=/tmp/p", false},
        {"QT_QPA_PLATFORMTHEME=gtk3", false},
        {"QT_STYLE_OVERRIDE=evil", false},
        {"QT_IM_MODULE=x", false},
        {"QT_XCB_GL_INTEGRATION=x", false},
        {"LIBGL_DRIVERS_PATH=/tmp", false},
        {"GTK_MODULES=x", false},
        {"LD_PRELOAD=/tmp/x.so", false},
        {"PATH=/tmp", false},
        {"DISPLAYX=:0", false},
        {"DISPLAY", false},
    };
    for (const auto& [entry, keep] : cases) EXPECT_EQ(SetIdEnvironment::keeps(entry), keep) << entry;

    std::vector<std::string> owned = {"QT_PLUGIN_PATH=/tmp/p", "HOME=/h", "GTK_PATH=/g", "LANG=C"};
    std::vector<char*> environment;
    for (std::string& entry : owned) environment.push_back(entry.data());
    environment.push_back(nullptr);
    EXPECT_EQ(SetIdEnvironment::kept(environment.data()), (std::vector<std::string>{"HOME=/h", "LANG=C"}));
}

TEST(SetIdEnvironment, RefusesToolkitOptionsThatChoosePluginsOrAPlatform) {
    for (const char* argument : {"-platformpluginpath", "--platformpluginpath", "-platformpluginpath=/tmp/p",
                                 "-platform", "-plugin", "-platformtheme", "-qmljsdebugger=port:1"})
        EXPECT_TRUE(SetIdEnvironment::isRefusedOption(argument)) << argument;
    for (const char* argument : {"platformpluginpath", "/home/a/plugin", "--sorvel-scan-report", "-style", "-plugins"})
        EXPECT_FALSE(SetIdEnvironment::isRefusedOption(argument)) << argument;
}

}  // namespace
}  // namespace sorvel
