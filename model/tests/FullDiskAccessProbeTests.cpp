/*
 * Checks how access to protected folders is inferred from trying a few known places in the user's
 * home. An errno value maps to an outcome, the outcomes of the candidates are asked for in order,
 * and the first conclusive one decides the status. The early tests feed in made-up values, the
 * later ones use real files, and the last runs the whole chain through current() with HOME pointed
 * at a scratch folder.
 */
#include "model/FullDiskAccessProbe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/tests/ScratchFolder.h"

using sorvel::FileURL;
using sorvel::FullDiskAccessStatus;
using sorvel::testing::openDescriptorCount;
using sorvel::testing::ScratchFolder;
namespace Probe = sorvel::FullDiskAccessProbe;
using Outcome = Probe::Outcome;

namespace {

// Points HOME at a fake home for one test.
class FakeHome {
public:
    explicit FakeHome(const std::string& home) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be valid once the variable changes.
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~FakeHome() {
        if (old_)
            ::setenv("HOME", old_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    // Empty when HOME was not set at all, which the destructor restores by unsetting it; a HOME
    // set to an empty text is kept as a value.
    std::optional<std::string> old_;
};

TEST(FullDiskAccessStatus, RawValuesAreTheCaseNames) {
    for (auto status : {FullDiskAccessStatus::granted, FullDiskAccessStatus::notGranted, FullDiskAccessStatus::unknown})
        EXPECT_EQ(sorvel::fullDiskAccessStatus(sorvel::rawValue(status)), status);
    EXPECT_EQ(sorvel::rawValue(FullDiskAccessStatus::notGranted), "notGranted");
    // Near misses in case, spelling and trailing space: the lookup must match the whole name
    // exactly.
    for (const char* raw : {"Granted", "not_granted", "", "unknown "})
        EXPECT_FALSE(sorvel::fullDiskAccessStatus(raw)) << raw;
}

TEST(FullDiskAccessProbe, CandidatesLieInTheHomeLibrary) {
    const auto candidates = Probe::candidates(FileURL("/home/ann", true));
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].path, "/home/ann/Library/Application Support/com.apple.TCC/TCC.db");
    EXPECT_EQ(candidates[1].path, "/home/ann/Library/Safari");
    EXPECT_EQ(candidates[2].path, "/home/ann/Library/Mail");
    EXPECT_EQ(candidates[3].path, "/home/ann/Library/Messages");
}

TEST(FullDiskAccessProbe, OnlyEPERMMeansDenied) {
    EXPECT_EQ(Probe::outcome(EPERM), Outcome::denied);
    EXPECT_EQ(Probe::outcome(1), Outcome::denied);
    // EACCES is what ordinary file permissions produce, so it says nothing about this kind of
    // access and must not count as a denial.
    for (int error : {0, ENOENT, EACCES, ELOOP, ENOTDIR, EIO})
        EXPECT_EQ(Probe::outcome(error), Outcome::inconclusive) << error;
}

TEST(FullDiskAccessProbe, FirstConclusiveCandidateDecides) {
    using O = Outcome;
    // checked is the number of candidates that may be asked. In the third case the first is
    // inconclusive and the second readable, so the answer is granted after 2 calls.
    struct Case {
        std::vector<O> outcomes;
        FullDiskAccessStatus status;
        size_t checked;
    };
    const Case cases[] = {
        {{O::readable, O::denied, O::denied, O::denied}, FullDiskAccessStatus::granted, 1},
        {{O::denied, O::readable, O::readable, O::readable}, FullDiskAccessStatus::notGranted, 1},
        {{O::inconclusive, O::readable, O::denied, O::denied}, FullDiskAccessStatus::granted, 2},
        {{O::inconclusive, O::inconclusive, O::denied, O::readable}, FullDiskAccessStatus::notGranted, 3},
        {{O::inconclusive, O::inconclusive, O::inconclusive, O::inconclusive}, FullDiskAccessStatus::unknown, 4},
        {{}, FullDiskAccessStatus::unknown, 0},
    };
    for (const Case& c : cases) {
        std::vector<FileURL> urls;
        for (size_t i = 0; i < c.outcomes.size(); ++i) urls.emplace_back("/candidate/" + std::to_string(i));
        std::vector<std::string> asked;
        auto status = Probe::status(urls, [&](const FileURL& url) {
            asked.push_back(url.path);
            // The address was just appended, so size() - 1 is the index of this call: the first
            // call gets outcome 0.
            return c.outcomes[asked.size() - 1];
        });
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(asked.size(), c.checked);
        for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], urls[i].path);
    }
}

TEST(FullDiskAccessProbe, ChecksRealLocationsWithoutFollowingLinks) {
    ScratchFolder folder;
    folder.folder("empty");
    folder.folder("full/inner");
    folder.file("file", "x");
    folder.symlink(folder / "full", "linkToFolder");
    folder.symlink(folder / "file", "linkToFile");
    const size_t before = openDescriptorCount();
    struct Case {
        const char* name;
        Outcome outcome;
    };
    // Both links point to readable things and still count as inconclusive, so the check must not
    // follow them.
    for (const Case& c :
         {Case{"empty", Outcome::readable}, Case{"full", Outcome::readable}, Case{"file", Outcome::readable},
          Case{"missing", Outcome::inconclusive}, Case{"linkToFolder", Outcome::inconclusive},
          Case{"linkToFile", Outcome::inconclusive}, Case{"file/below", Outcome::inconclusive}})
        EXPECT_EQ(Probe::check(FileURL(folder / c.name)), c.outcome) << c.name;
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(FullDiskAccessProbe, CurrentProbesTheUsersHome) {
    ScratchFolder home;
    // Declared after the folder and therefore destroyed first, so HOME is restored before the
    // folder it names goes away.
    FakeHome fake(home.path());
    EXPECT_EQ(Probe::current(), FullDiskAccessStatus::unknown);  // nothing there

    home.folder("Library/Application Support/com.apple.TCC");
    // A link as the first candidate is inconclusive, and so is the missing Safari folder, which
    // leaves the empty Mail folder, the third candidate, to decide.
    home.symlink("/etc/passwd", "Library/Application Support/com.apple.TCC/TCC.db");
    home.folder("Library/Mail");  // Safari missing, Mail empty: readable
    EXPECT_EQ(Probe::current(), FullDiskAccessStatus::granted);

    // Removes the link itself, not its target. It has to go first, as writing to that name would
    // otherwise go through the link to /etc/passwd.
    std::filesystem::remove(home / "Library/Application Support/com.apple.TCC/TCC.db");
    home.file("Library/Application Support/com.apple.TCC/TCC.db", "db");
    EXPECT_EQ(Probe::current(), FullDiskAccessStatus::granted);
}

}  // namespace
