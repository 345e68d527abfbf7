/*
 * Builds one small tree, then for each spelling of an exclusion runs the scanner, the cleanup
 * check and the move check against the same policy. Each folder is tested in every case, so a rule
 * that excludes too much fails as surely as one that excludes too little.
 */
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/RelocationEngine/RelocationEligibility.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "model/FileIdentity.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sorvel {
namespace {

// Compared as a whole text, so a refusal for another reason doesn't count as an exclusion.
const std::string excludedText = "This location is excluded in Settings.";

std::set<std::string> scannedPaths(const NodeStore& store) {
    std::set<std::string> paths;
    for (NodeID id = 0; id < store.count(); ++id) paths.insert(store.path(id));
    return paths;
}

// A skipped folder is one place however its stored path is spelled: the scan leaves it out, the cleanup policy
// refuses what lies in it, and it is not offered for a move; a sibling whose name only begins like it is none of
// these.
TEST(ExclusionFormTest, ScanCleanupAndRelocationAgreeOnEverySpelling) {
    testing::ScratchFolder scratch;
    const std::string home = scratch.folder("home");
    const std::string projects = home + "/Projects";
    // "Bigger" begins with "Big", which catches a prefix test that ignores the slash. The last
    // name has a composed letter, to be met by a decomposed exclusion.
    const std::vector<std::string> folders = {"Big", "Bigger", "Caf\u00E9"};
    for (const std::string& folder : folders) scratch.file("home/Projects/" + folder + "/Sub/data.bin", folder);

    struct Case {
        const char* what;
        std::string exclusion;
        std::string excluded;
    };
    const Case cases[] = {
        {"as chosen", projects + "/Big", "Big"},
        {"a trailing slash", projects + "/Big/", "Big"},
        {"two trailing slashes", projects + "/Big//", "Big"},
        {"decomposed, with a trailing slash", projects + "/Cafe\u0301/", "Caf\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilePolicy policy({c.exclusion}, {}, FileURL(home, true));
        const auto scanned = scannedPaths(*VolumeScanner().scan(FileURL(projects, true), policy.exclusions()));
        for (const std::string& folder : folders) {
            SCOPED_TRACE(folder);
            const bool excluded = folder == c.excluded;
            const std::string sub = projects + "/" + folder + "/Sub";
            EXPECT_EQ(scanned.contains(sub + "/data.bin"), !excluded);
            // The excluded folder itself must be missing from the scan, not just its contents.
            EXPECT_EQ(scanned.contains(projects + "/" + folder), !excluded);

            // Stays empty when validate accepts the file.
            std::string cleanup;
            try {
                const FileURL file(sub + "/data.bin");
                policy.validate(file, FileIdentity::read(file));
            } catch (const ReviewFailure& failure) {
                cleanup = failure.reason();
            }
            EXPECT_EQ(cleanup == excludedText, excluded) << cleanup;

            // Asks about "Sub", one level below the excluded folder, so the exclusion has to reach
            // down to what it holds.
            const auto candidate = RelocationEligibility::inspect(FileURL(sub, true), policy, std::nullopt);
            EXPECT_EQ(candidate.blockedReason == excludedText, excluded) << candidate.blockedReason.value_or("");
        }
    }
}

}  // namespace
}  // namespace sorvel
