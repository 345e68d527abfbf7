#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/tests/FakeDesktopOpener.h"

#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace sorvel {
namespace {

// Addresses no desktop here can open are refused before anything is started, so the screens show their
// "could not be opened" text instead of a success that never happened.
TEST(SystemURLOpener, SettingsPanesAndMalformedAddressesAreNeverHandedToTheDesktop) {
    // An opener that would say "opened": the refusal comes before it, at once.
    test::FakeDesktopOpener opener("exit 0");
    for (const char* address : {
             "x-apple.systempreferences:com.apple.Notifications-Settings.extension",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles",
             "X-Apple.SystemPreferences:com.apple.LoginItems-Settings.extension",
             "http://exa mple.com/%zz",
             "",
         }) {
        std::optional<bool> answer;
        openSystemURL(address, nullptr, [&answer](bool opened) { answer = opened; });
        EXPECT_EQ(answer, std::optional(false)) << address;
    }
}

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
        test::FakeDesktopOpener opener(c.body);
        auto answer = std::make_shared<std::optional<bool>>();
        openOnDesktop(QUrl::fromLocalFile(QStringLiteral("/tmp")), nullptr,
                      [answer](bool opened) { *answer = opened; });
        ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }, 10'000));
        EXPECT_EQ(**answer, c.opened);
    }

    test::FakeDesktopOpener opener("exit 3");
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
