// The one owner of the skipped folders: what it publishes and hands on when another writer changes the list, and
// its own changes made against the list as stored.
#include "SorvelApp/Controllers/SkippedFolders.h"

#include "SorvelApp/Controllers/ScanExclusions.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Strings = std::vector<std::string>;

TEST(SkippedFolders, FollowsAnyWriterAndChangesTheListAsStored) {
    testing::ScratchFolder scratch;
    UserDefaults defaults("local.sorvel.test", scratch.url("Preferences", true));
    QueuedExecutor executor;
    SkippedFolders skipped(defaults, executor);
    int publications = 0;
    const Subscription counted = skipped.folders.observeChanges([&](const Strings&) { ++publications; });

    defaults.set("unrelated", "value");
    EXPECT_EQ(executor.runPending(), 0u);

    // Another writer: a scan starting now already leaves the folder out; the list shown follows on the main thread.
    ScanExclusions::write(defaults, {"/a"});
    EXPECT_EQ(skipped.current(), Strings{"/a"});
    executor.runPending();
    EXPECT_EQ(skipped.folders.get(), Strings{"/a"});
    EXPECT_EQ(publications, 1);

    // A folder written elsewhere but not yet read here is kept by an addition.
    ScanExclusions::write(defaults, {"/a", "/b"});
    skipped.add(scratch.path());
    const Strings grown{"/a", "/b", scratch.path()};
    EXPECT_EQ(skipped.folders.get(), grown);
    EXPECT_EQ(skipped.current(), grown);
    skipped.add(scratch.path() + "/");  // the same place
    EXPECT_EQ(skipped.current(), grown);

    skipped.remove("/b");
    EXPECT_EQ(skipped.folders.get(), (Strings{"/a", scratch.path()}));
    EXPECT_EQ(skipped.current(), (Strings{"/a", scratch.path()}));
    executor.runPending();  // the reloads its own writes posted change nothing
    EXPECT_EQ(skipped.folders.get(), (Strings{"/a", scratch.path()}));
}

}  // namespace
}  // namespace sorvel
