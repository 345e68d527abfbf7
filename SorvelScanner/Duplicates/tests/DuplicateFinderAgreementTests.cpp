// The analysis' reordered reading against the plain three steps (size, digest of every file, byte check from the
// first file in path order), built here from digest() and equal(), and files that change while they are read.
#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "platform/CancellationError.h"
#include "platform/UnicodeText.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <stop_token>

namespace sorvel {
namespace {

using sorvel::testing::ScratchFolder;

// Each group's id and its files' paths in keeping order.
using Groups = std::map<std::string, std::vector<std::string>>;

std::vector<std::string> keepingPaths(const std::vector<DuplicateFile>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.url.path);
    return paths;
}

// The groups the plain steps give: every candidate of a shared size hashed, digest buckets confirmed byte by byte
// from the first file in path order, each group in keeping order.
Groups plainGroups(const NodeStore& store) {
    std::map<int64_t, std::vector<DuplicateFile>> bySize;
    for (NodeID id = 0; id < store.count(); ++id) {
        const auto identity = store.identity(id);
        if (!identity || !identity->isRegular() || identity->links != 1 || identity->size <= 0) continue;
        bySize[identity->size].push_back(DuplicateFile(store.url(id), *identity));
    }
    Groups groups;
    for (auto& [size, files] : bySize) {
        if (files.size() < 2) continue;
        std::map<std::string, std::vector<DuplicateFile>> byDigest;
        for (const auto& file : files) byDigest[DuplicateFinder::digest(file)].push_back(file);
        for (auto& [digest, remaining] : byDigest) {
            std::sort(remaining.begin(), remaining.end(), [](const DuplicateFile& a, const DuplicateFile& b) {
                return UnicodeText::nfc(a.url.path) < UnicodeText::nfc(b.url.path);
            });
            while (!remaining.empty()) {
                std::vector<DuplicateFile> group{remaining.front()}, rest;
                for (std::size_t i = 1; i < remaining.size(); ++i)
                    (DuplicateFinder::equal(remaining.front(), remaining[i]) ? group : rest).push_back(remaining[i]);
                if (group.size() >= 2)
                    groups.emplace(digest + group.front().url.path,
                                   keepingPaths(DuplicateFinder::rankedForKeeping(group)));
                remaining = std::move(rest);
            }
        }
    }
    return groups;
}

// Many files of a few sizes, small and large, alike at the start and parting in the middle or at the last byte, in
// sets of every count around the side-by-side limits, copy-like names among them: the same groups, ids and keeper
// order, and the progress the plain steps would end with.
TEST(DuplicateFinderAgreement, TheSameGroupsAsThePlainSteps) {
    ScratchFolder folder;
    std::mt19937 random(48);
    const std::size_t limit = DuplicateFinder::mostFilesSideBySide;
    const std::vector<std::size_t> sizes{1,
                                         7,
                                         DuplicateFinder::firstBlockSize,
                                         DuplicateFinder::firstBlockSize + 1,
                                         3 * DuplicateFinder::firstBlockSize,
                                         DuplicateFinder::sideBySideBytes / (limit + 3) - 1,
                                         DuplicateFinder::sideBySideBytes / limit + 1,
                                         600 << 10};
    const std::vector<std::size_t> counts{2, 3, limit, limit + 1, limit + 3};
    int made = 0;
    for (const std::size_t size : sizes) {
        for (const std::size_t count : counts) {
            if (size > (64 << 10) && count > 3) continue;  // keeps the fixture small
            // A few contents per set: each file takes one of them, some differing only in the first or last byte.
            std::vector<std::string> contents(3, std::string(size, char('a' + made % 26)));
            contents[1].back() ^= 1;
            contents[2][size / 2] ^= 2;
            for (std::size_t i = 0; i < count; ++i) {
                const std::string name = std::to_string(size) + "-" + std::to_string(count) + "/" +
                                         (i % 5 == 0 ? "copy of " : "") + std::to_string(random() % 1000) + "-" +
                                         std::to_string(i) + (i % 7 == 3 ? " (2)" : "");
                folder.file(name, contents[random() % contents.size()]);
            }
            ++made;
        }
    }
    const auto store = VolumeScanner(2).scan(FileURL(folder.path(), true), {});
    std::vector<DuplicateProgress> reports;
    const auto analysis =
        DuplicateFinder::analyze(*store, {}, [&](const DuplicateProgress& report) { reports.push_back(report); });
    EXPECT_EQ(analysis.skippedCount, 0);
    // Every candidate counted once and whole, however far it was read, and the counts never go back.
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.back().candidateCount, 0);
    EXPECT_EQ(reports.back().comparedCount, reports.back().candidateCount);
    EXPECT_EQ(reports.back().comparedBytes, reports.back().candidateBytes);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].comparedCount, reports[i - 1].comparedCount);
        EXPECT_GE(reports[i].comparedBytes, reports[i - 1].comparedBytes);
    }
    Groups found;
    for (const auto& group : analysis.groups) found.emplace(group.id, keepingPaths(group.files));
    EXPECT_EQ(found.size(), analysis.groups.size());
    EXPECT_GT(found.size(), 30u);
    EXPECT_EQ(found, plainGroups(*store));
    for (std::size_t i = 1; i < analysis.groups.size(); ++i)
        EXPECT_GE(analysis.groups[i - 1].keeper().identity.size, analysis.groups[i].keeper().identity.size);
}

// Three alike files read side by side; while they are read, one gains a hard link or a change of status, or the
// analysis is stopped. The changed file is never grouped and is skipped, the other two still are a group; a stop
// ends the analysis with nothing left open.
TEST(DuplicateFinderAgreement, ChangesAndStopsWhileFilesAreReadSideBySide) {
    enum class Event { hardLink, chmod, stop };
    for (const Event event : {Event::hardLink, Event::chmod, Event::stop}) {
        SCOPED_TRACE(int(event));
        ScratchFolder folder;
        for (auto name : {"a", "b", "c"}) folder.sparse(name, off_t(256) << 20);
        const auto store = VolumeScanner(2).scan(FileURL(folder.path(), true), {});
        const std::size_t descriptors = sorvel::testing::openDescriptorCount();
        std::stop_source stop;
        bool happened = false;
        const auto progress = [&](const DuplicateProgress& p) {
            if (happened || p.comparedBytes <= int64_t(3 * DuplicateFinder::firstBlockSize)) return;
            happened = true;
            if (event == Event::hardLink) {
                ASSERT_EQ(::link((folder / "b").c_str(), (folder / "b-link").c_str()), 0);
            } else if (event == Event::chmod) {
                ASSERT_EQ(::chmod((folder / "b").c_str(), 0600), 0);
            } else {
                stop.request_stop();
            }
        };
        if (event == Event::stop) {
            EXPECT_THROW(DuplicateFinder::analyze(*store, {}, progress, stop.get_token()), CancellationError);
        } else {
            const auto analysis = DuplicateFinder::analyze(*store, {}, progress, stop.get_token());
            ASSERT_EQ(analysis.groups.size(), 1u);
            std::set<std::string> paths;
            for (const auto& file : analysis.groups[0].files) paths.insert(file.url.path);
            EXPECT_EQ(paths, (std::set<std::string>{folder / "a", folder / "c"}));
            EXPECT_EQ(analysis.skippedCount, 1);
        }
        EXPECT_TRUE(happened);
        EXPECT_EQ(sorvel::testing::openDescriptorCount(), descriptors);
    }
}

}  // namespace
}  // namespace sorvel
