// Which menu commands work.
#include "SorvelApp/Frame/Logic/MenuCommandState.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorvel {
namespace {

TEST(MenuCommandAvailability, FollowsTheGuideTheConnectionsAndTheSelection) {
    MenuCommandState ready;
    ready.folderScanAvailable = true;
    ready.homeScanAvailable = true;
    ready.exploreActive = true;
    // The selection has to differ from scanRootID for the last flag to be true; 7 against 0 does
    // that.
    ready.selection = 7;
    ready.scanRootID = 0;

    const auto all = MenuCommandAvailability::of(ready);
    EXPECT_EQ(all, (MenuCommandAvailability{true, true, true, true, true, true}));

    struct Row {
        const char* what;
        std::function<void(MenuCommandState&)> change;
        MenuCommandAvailability expected;
    };
    // Each row changes one thing in the ready state. Showing the guide is the one change here that
    // takes the fourth flag away. The last two flags need Files active, a selection and no running
    // folder scan, and the last also a selection other than the scanned folder. A running folder
    // scan leaves the first flag true.
    const Row rows[] = {
        {"the first-run guide shows", [](auto& s) { s.onboardingShowing = true; }, {}},
        {"nothing selected", [](auto& s) { s.selection = invalidNodeID; }, {true, true, true, true, false, false}},
        {"the scanned folder selected", [](auto& s) { s.selection = 0; }, {true, true, true, true, true, false}},
        {"Files not active", [](auto& s) { s.exploreActive = false; }, {true, true, true, true, false, false}},
        {"a folder scan runs", [](auto& s) { s.isScanning = true; }, {true, true, true, true, false, false}},
        {"no scan session yet", [](auto& s) { s.folderScanAvailable = false; }, {false, true, true, true, true, true}},
        {"no Home scan yet", [](auto& s) { s.homeScanAvailable = false; }, {true, false, false, true, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row, so that one row's change does not carry over into the next.
        MenuCommandState state = ready;
        row.change(state);
        EXPECT_EQ(MenuCommandAvailability::of(state), row.expected);
    }
}

}  // namespace
}  // namespace sorvel
