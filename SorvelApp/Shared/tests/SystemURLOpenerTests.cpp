#include "SorvelApp/Shared/SystemURLOpener.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sorvel
