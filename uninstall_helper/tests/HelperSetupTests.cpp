/*
 * Checks what the helper accepts before it serves anyone: the text of its configuration, its
 * command line, and the ownership and modes along a path. The two parsers report bad input by
 * throwing HelperSetupError, while RootChain::flaw returns a sentence naming the offending path,
 * or nothing when the path passes. The path checks run on real folders, so the later ones need
 * root.
 */
#include "uninstall_helper/HelperConfiguration.h"
#include "uninstall_helper/HelperOptions.h"
#include "uninstall_helper/HelperSetupError.h"
#include "SorvelScanner/Applications/RootChain.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace std::chrono_literals;

TEST(HelperConfigurationTest, ReadsKeyValueLinesAndRefusesAnythingElse) {
    const HelperConfiguration defaults;
    EXPECT_EQ(defaults.administratorGroup, "sudo");
    EXPECT_EQ(defaults.application.front(), '/');
    EXPECT_EQ(defaults.authorityCheck, "/usr/bin/pkcheck");
    // Comments and blank lines set nothing, so a file holding only these equals the defaults.
    EXPECT_EQ(HelperConfiguration::parse("# nothing set\n\n"), defaults);

    HelperConfiguration all;
    all.administratorGroup = "wheel";
    all.application = "/opt/sorvel/SorvelApp";
    all.authorityCheck = "/opt/sorvel/check";
    // The text mixes leading spaces, a tab, a carriage return and a last line without a newline;
    // none of them may end up in a value.
    EXPECT_EQ(HelperConfiguration::parse(" administrator-group =  wheel\r\n\tapplication=/opt/sorvel/SorvelApp\n"
                                         "authority-check = /opt/sorvel/check"),
              all);

    struct Case {
        const char* text;
        const char* error;
    };
    const Case refused[] = {
        {"administrator-group wheel", "line 1: expected \"key = value\""},
        {"# x\napplication =\n", "line 2: expected \"key = value\""},
        {"application = SorvelApp", "line 1: the application must be an absolute path"},
        {"authority-check = pkcheck", "line 1: the authority-check must be an absolute path"},
        {"administrator-group = a\nadministrator-group = b", "line 2: administrator-group is set twice"},
        {"administrator_group = wheel", "line 1: unknown setting administrator_group"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        // Caught by hand because the message is compared too; a text that is wrongly accepted is
        // recorded and the loop goes on to the next case.
        try {
            HelperConfiguration::parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const HelperSetupError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(HelperOptionsTest, DefaultsAreTheInstalledOnesAndOptionsComeOnlyFromRoot) {
    // The second argument is the user id of whoever starts the helper; without options an ordinary
    // user gets the defaults.
    const HelperOptions defaults = HelperOptions::parse({}, 1000);
    EXPECT_EQ(defaults.configuration, HelperConfiguration::installedPath());
    EXPECT_EQ(defaults.socket, ProtectedUninstall::socketPath);
    EXPECT_EQ(defaults.applicationsFolder, std::nullopt);
    EXPECT_EQ(defaults.idleAfterStart, 30s);
    EXPECT_EQ(defaults.idleAfterLast, 1s);
    EXPECT_EQ(defaults.authorityTimeout, 5min);
    EXPECT_EQ(defaults.callTimeout, 30s);

    const HelperOptions given = HelperOptions::parse(
        {"--socket", "/run/t/s", "--configuration", "/etc/t.conf", "--applications-folder", "/t/Applications",
         "--idle-after-start", "0.25", "--idle-after-last", "2", "--authority-timeout", "0.5", "--call-timeout", "1.5"},
        0);
    EXPECT_EQ(given.socket, "/run/t/s");
    EXPECT_EQ(given.configuration, "/etc/t.conf");
    EXPECT_EQ(given.applicationsFolder, "/t/Applications");
    // Times are given in seconds and may have fractions, so 0.25 becomes 250ms.
    EXPECT_EQ(given.idleAfterStart, 250ms);
    EXPECT_EQ(given.idleAfterLast, 2s);
    EXPECT_EQ(given.authorityTimeout, 500ms);
    EXPECT_EQ(given.callTimeout, 1500ms);

    const std::vector<std::vector<std::string>> refused = {{"--verbose", "1"},
                                                           {"--socket"},
                                                           {"--idle-after-last", "soon"},
                                                           {"--idle-after-start", "0"},
                                                           {"--idle-after-start", "1e9"}};
    // Parsed as root, so the arguments alone cause the refusal: an unknown option, a missing
    // value, a word for a number, and times of zero or far too long.
    for (const auto& arguments : refused) EXPECT_THROW(HelperOptions::parse(arguments, 0), HelperSetupError);
    // The option is well formed; only the user id 1000 rules it out.
    EXPECT_THROW(HelperOptions::parse({"--idle-after-start", "1"}, 1000), HelperSetupError);
}

TEST(RootChainTest, PassesOnlyPathsNobodyButRootCanChange) {
    EXPECT_EQ(RootChain::flaw("/"), std::nullopt);
    EXPECT_EQ(RootChain::flaw("/tmp"), "/tmp can be changed by others than root");
    // Spelling is judged before the disk: /tmp/ names the same folder as above, yet the answer is
    // about its form.
    EXPECT_EQ(RootChain::flaw("/tmp/"), "/tmp/ is not a plain absolute path");
    EXPECT_EQ(RootChain::flaw("usr/bin"), "usr/bin is not a plain absolute path");
    EXPECT_EQ(RootChain::flaw("/usr/../tmp"), "/usr/../tmp is not a plain absolute path");
    EXPECT_EQ(RootChain::flaw("/sorvel-nothing-here"),
              "/sorvel-nothing-here cannot be opened: No such file or directory");
    if (::geteuid() != 0) GTEST_SKIP() << "The rest needs root to make root-owned folders.";

    // Placed directly under "/" because below /tmp each answer would be about /tmp itself.
    testing::ReviewTree tree("/");
    ::chmod(tree.path().c_str(), 0755);
    const std::string top = tree.path();
    tree.file("safe/tool");
    // Write permission for the group on a folder is enough to fail the path, whatever the tool
    // inside allows.
    tree.file("shared/tool");
    ::chmod((tree / "shared").c_str(), 0775);
    tree.file("open/tool");
    ::chmod((tree / "open/tool").c_str(), 0666);
    // Only the folder changes hands and the tool in it stays root's, so checking the last step
    // alone would miss this.
    tree.file("users/tool");
    ::chown((tree / "users").c_str(), 1, 1);
    // The link leads to a folder that passes by itself; the link is what gets refused.
    tree.link("linked", tree / "safe");
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"safe/tool", std::nullopt},
        {"shared/tool", top + "/shared can be changed by others than root"},
        {"open/tool", top + "/open/tool can be changed by others than root"},
        {"users/tool", top + "/users is not owned by root"},
        {"linked/tool", top + "/linked is a symbolic link"},
        {"safe/tool/more", top + "/safe/tool is not a folder"},
    };
    // The answer names the step that fails, not the whole path: for safe/tool/more it is the file
    // standing where a folder is needed, not the missing "more".
    for (const auto& [relative, flaw] : cases) EXPECT_EQ(RootChain::flaw(tree / relative), flaw) << relative;
}

}  // namespace
}  // namespace sorvel
