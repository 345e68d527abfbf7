#include "EngineHarness.h"

#include "SorvelScanner/Cleanup/ToolCommandRun.h"
#include "SorvelScanner/Developer/DeveloperToolCommands.h"
#include "SorvelScanner/Developer/tests/ToolFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stop_token>

namespace sorvel {
namespace {

using testing::EngineHarness;

// The engine's home as the user's own, with a harmless conda standing in for the tool.
class ToolCommandRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(h.tree.path().c_str(), 0755);
        h.tree.file("home/miniconda3/pkgs/old.tar.bz2", std::string(200000, 'p'));
    }
    DeveloperCommandAvailability conda(const std::string& body) {
        const std::string launch = h.tree.file("home/miniconda3/bin/conda", "#!/bin/sh\n" + body + "\n");
        ::chmod(launch.c_str(), 0755);
        return {*DeveloperToolCommands::command("conda.clean"), *DeveloperToolCommands::trustedExecutable(launch),
                launch};
    }

    // Starts the run and drains the engine's queue until its completion.
    std::optional<ToolCommandOutcome> run(const DeveloperCommandAvailability& availability, std::stop_token stop = {},
                                          std::function<void(const std::string&)> output = {}) {
        std::optional<ToolCommandOutcome> outcome;
        const bool started = runToolCommand(h.engine(), availability, {}, std::move(output), std::move(stop),
                                            [&](const auto& finished) { outcome = finished; });
        if (!started) return std::nullopt;
        EXPECT_TRUE(h.engine().busy.get());
        EXPECT_EQ(h.engine().externalLabel.get(), "Running conda clean --all --yes\u2026");
        EXPECT_FALSE(h.engine().beginExternalOperation("another operation")) << "the lock is held while it runs";
        h.drainUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    EngineHarness h;
    testing::ScopedHome ownHome{h.tree / "home"};
};

TEST_F(ToolCommandRunTest, HoldsTheLockAndRecordsWhatTheToolFreed) {
    const auto outcome = run(conda("rm -f \"$HOME/miniconda3/pkgs/old.tar.bz2\"\necho cleaned"));
    ASSERT_TRUE(outcome && outcome->result);
    EXPECT_TRUE(outcome->result->succeeded);
    EXPECT_EQ(outcome->result->output, "cleaned\n");
    ASSERT_TRUE(outcome->result->freedBytes);
    EXPECT_GE(*outcome->result->freedBytes, 200000);
    EXPECT_FALSE(h.engine().busy.get());
    EXPECT_FALSE(h.lock.busy());
    EXPECT_EQ(h.events, std::vector<std::string>{"post Sorvel.storageChanged"});
    ASSERT_EQ(h.engine().history.get().size(), 1u);
    EXPECT_EQ(h.engine().history.get()[0].bytes, *outcome->result->freedBytes);
}

TEST_F(ToolCommandRunTest, GivesTheLockBackWhenTheRunIsRefused) {
    auto availability = conda("exit 0");
    ::chmod(availability.launchPath.c_str(), 0775);  // changed since the scan: no longer trusted
    const auto outcome = run(availability);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->result);
    EXPECT_EQ(outcome->failure, "The tool changed since Sorvel checked it. Scan again.");
    EXPECT_FALSE(h.lock.busy());
    EXPECT_TRUE(h.engine().history.get().empty());
    EXPECT_EQ(h.events, std::vector<std::string>{"post Sorvel.storageChanged"});
}

TEST_F(ToolCommandRunTest, GivesTheLockBackWhenStopped) {
    std::stop_source stop;
    const auto outcome = run(conda("echo started\nexec sleep 30"), stop.get_token(), [&](const std::string& text) {
        if (text == "started\n") stop.request_stop();
    });
    ASSERT_TRUE(outcome && outcome->result);
    EXPECT_TRUE(outcome->result->cancelled);
    EXPECT_EQ(outcome->result->freedBytes, 0);
    EXPECT_FALSE(h.lock.busy());
    EXPECT_TRUE(h.engine().history.get().empty()) << "nothing freed, nothing recorded";
}

TEST_F(ToolCommandRunTest, StartsNothingWhileAnotherOperationRuns) {
    const auto other = h.lock.begin("Moving “Tool” to the drive…");
    ASSERT_TRUE(other);
    h.engine().syncWithLock();
    const std::string marker = h.tree / "home/ran";
    bool completed = false;
    EXPECT_FALSE(
        runToolCommand(h.engine(), conda("touch \"$HOME/ran\""), {}, {}, {}, [&](const auto&) { completed = true; }));
    h.lock.end(*other);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace sorvel
