#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/tests/ScratchFolder.h"

#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace sorvel {
namespace {

// Addresses no desktop here can open are refused before anything is started, so the screens show their
// "could not be opened" text instead of a success that never happened.
TEST(SystemURLOpener, SettingsPanesAndMalformedAddressesAreNeverHandedToTheDesktop) {
    for (const char* address : {
             "x-apple.systempreferences:com.apple.Notifications-Settings.extension",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles",
             "X-Apple.SystemPreferences:com.apple.LoginItems-Settings.extension",
             "http://exa mple.com/%zz",
             "",
         }) {
        EXPECT_FALSE(openSystemURL(address)) << address;
    }
}

// A desktop whose xdg-open is only a script: PATH leads to it for the test's length.
class FakeOpener {
public:
    explicit FakeOpener(const std::string& body) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const std::string program = scratch_.path() + "/xdg-open";
        std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
        ::chmod(program.c_str(), 0755);
        ::setenv("PATH", (scratch_.path() + ":" + saved_).c_str(), 1);
    }
    ~FakeOpener() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    testing::ScratchFolder scratch_;
    std::string saved_;
};

// xdg-open says only by its exit status whether a program took the item: an opener that finds none is "not opened"
// (Qt alone would have counted its start), one that ends well or keeps running is "opened", and an answer for a
// control that went meanwhile is dropped.
TEST(SystemURLOpener, TheDesktopsOpenerAnswersByHowItEnds) {
    const struct {
        const char* body;
        bool opened;
    } cases[] = {
        {"echo 'xdg-open: no method available for opening' >&2; exit 3", false},
        {"exit 4", false},
        {"exit 0", true},
        {"sleep 5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeOpener opener(c.body);
        auto answer = std::make_shared<std::optional<bool>>();
        openOnDesktop(QUrl::fromLocalFile(QStringLiteral("/tmp")), nullptr,
                      [answer](bool opened) { *answer = opened; });
        ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }, 10'000));
        EXPECT_EQ(**answer, c.opened);
    }

    FakeOpener opener("exit 3");
    auto answered = std::make_shared<bool>(false);
    {
        QObject control;
        openOnDesktop(QUrl::fromLocalFile(QStringLiteral("/tmp")), &control, [answered](bool) { *answered = true; });
    }
    test::waitUntil([] { return false; }, 1'000);
    EXPECT_FALSE(*answered);
}

}  // namespace
}  // namespace sorvel
