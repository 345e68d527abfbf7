/*
 * Checks with signal spies that assignments to the session come out as Qt signals, and that the
 * frame's calls reach the session and read back from it.
 */
#include "ScanSessionTestSupport.h"

#include "SorvelApp/Session/ScanSessionObject.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace session_testing;

TEST_F(ScanSessionTest, TheQtObjectSignalsEveryAssignmentAndServesTheFrame) {
    auto session = makeSession(false);
    ScanSessionObject object(*session);
    QSignalSpy selection(&object, &ScanSessionObject::selectionChanged);
    QSignalSpy sizeMode(&object, &ScanSessionObject::sizeModeChanged);
    QSignalSpy scanning(&object, &ScanSessionObject::isScanningChanged);
    QSignalSpy frame(&object, &FolderScanSession::changed);

    // Two assignments of selection and one of sizeMode make three in all, but the frame counts
    // two, because sizeMode is not relayed to it.
    session->selection = invalidNodeID;  // equal values are told too
    session->selection = invalidNodeID;
    session->sizeMode = SizeMode::physical;
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(sizeMode.count(), 1);
    EXPECT_EQ(frame.count(), 2);

    const std::string root = home.path("tree");
    writeFile(root + "/a.txt", 10);
    object.startScan(FileURL(root, true));
    EXPECT_TRUE(object.isScanning());
    settle(*session);
    // One signal for the scan's start and one for its end.
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_EQ(object.scanRootID(), session->scanRootID.get());
    EXPECT_EQ(object.lastScannedURL()->path, root);

    session->errorMessage = std::string("x");
    object.clearErrorMessage();
    EXPECT_FALSE(object.errorMessage());
    object.setRequestedApplicationURL(FileURL("/Applications/Some.app", true));
    EXPECT_EQ(session->requestedApplicationURL.get()->path, "/Applications/Some.app");
    // Only a folder scan ran, with no analysis, so there are no groups.
    EXPECT_EQ(object.duplicateGroupCount(), 0u);
}

}  // namespace
}  // namespace sorvel
