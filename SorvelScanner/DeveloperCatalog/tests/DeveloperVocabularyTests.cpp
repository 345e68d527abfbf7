/*
 * Checks the fixed vocabularies of tools, ecosystems and storage kinds: their order, their texts,
 * the flags of the kinds and their form in JSON. The lists of all values drive the loops, which
 * turn each value into its raw text and back or compare it with a table of expected results. Raw
 * text is what gets stored and display titles are separate, so the tests also make sure that a
 * title is not accepted in place of a raw value.
 */
#include "SorvelScanner/DeveloperCatalog/DeveloperEcosystem.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperStorageKind.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperTool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sorvel {
namespace {

TEST(DeveloperVocabularyTest, ToolsInOrderWithTexts) {
    ASSERT_EQ(allDeveloperTools.size(), 16u);
    EXPECT_EQ(rawValue(allDeveloperTools.front()), "xcode");
    EXPECT_EQ(rawValue(allDeveloperTools.back()), "aiTools");
    for (size_t i = 0; i < allDeveloperTools.size(); ++i) {
        // The text table is indexed by the enumerator's number, so the list must hold the values
        // in declaration order with no gaps.
        EXPECT_EQ(static_cast<size_t>(allDeveloperTools[i]), i);
        // The round trip also proves that no two tools share a raw text: the search returns the
        // first match, so the later of two equal rows would come back as the wrong tool.
        EXPECT_EQ(developerTool(rawValue(allDeveloperTools[i])), allDeveloperTools[i]);
    }
    EXPECT_EQ(title(DeveloperTool::swiftPackages), "Swift, CocoaPods & Carthage");
    EXPECT_EQ(summary(DeveloperTool::jetbrains), "IDE caches and indexes (Local History is always kept)");
    EXPECT_EQ(title(DeveloperTool::aiTools), "AI coding tools");
}

TEST(DeveloperVocabularyTest, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(developerTool("xcode"), DeveloperTool::xcode);
    EXPECT_EQ(developerTool("Xcode"), std::nullopt);
    EXPECT_EQ(developerTool(""), std::nullopt);
    EXPECT_EQ(developerEcosystem("dotnet"), DeveloperEcosystem::dotnet);
    EXPECT_EQ(developerEcosystem(".NET"), std::nullopt);
    EXPECT_EQ(developerStorageKind("oldVersions"), DeveloperStorageKind::oldVersions);
    EXPECT_EQ(developerStorageKind("oldversions"), std::nullopt);
}

TEST(DeveloperVocabularyTest, EcosystemsInOrderWithTitles) {
    ASSERT_EQ(allDeveloperEcosystems.size(), 18u);
    for (size_t i = 0; i < allDeveloperEcosystems.size(); ++i)
        EXPECT_EQ(developerEcosystem(rawValue(allDeveloperEcosystems[i])), allDeveloperEcosystems[i]);
    EXPECT_EQ(title(DeveloperEcosystem::swift), "Swift package");
    EXPECT_EQ(title(DeveloperEcosystem::platformio), "PlatformIO");
    EXPECT_EQ(rawValue(allDeveloperEcosystems.back()), "php");
}

// One row per kind, in declaration order. Being cleanable does not mean being selected: the four
// kinds from oldVersions to review may be cleaned but start unselected, and only managed is
// neither.
TEST(DeveloperVocabularyTest, StorageKindFlags) {
    struct Case {
        DeveloperStorageKind kind;
        std::string_view title;
        bool selected;
        bool cleanable;
    };
    const Case cases[] = {
        {DeveloperStorageKind::rebuilds, "Rebuilds automatically", true, true},
        {DeveloperStorageKind::downloads, "Downloads again", true, true},
        {DeveloperStorageKind::logs, "Old logs", true, true},
        {DeveloperStorageKind::oldVersions, "Old version", false, true},
        {DeveloperStorageKind::dependencies, "Reinstall to restore", false, true},
        {DeveloperStorageKind::buildOutput, "Rebuilds on next build", false, true},
        {DeveloperStorageKind::review, "Check first", false, true},
        {DeveloperStorageKind::managed, "Managed by its tool", false, false},
    };
    // Must stop the test on a mismatch, because the loop uses the same index for the list of
    // kinds. A new kind without a row here fails at this point.
    ASSERT_EQ(std::size(cases), allDeveloperStorageKinds.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allDeveloperStorageKinds[i], c.kind);
        EXPECT_EQ(title(c.kind), c.title);
        EXPECT_EQ(selectedByDefault(c.kind), c.selected) << rawValue(c.kind);
        EXPECT_EQ(cleanable(c.kind), c.cleanable) << rawValue(c.kind);
    }
}

TEST(DeveloperVocabularyTest, JsonIsTheRawValue) {
    // Without a to_json of its own the library writes an enum as its number, which would be 3 for
    // oldVersions.
    const nlohmann::json encoded = DeveloperStorageKind::oldVersions;
    EXPECT_EQ(encoded.dump(), "\"oldVersions\"");
    EXPECT_EQ(encoded.get<DeveloperStorageKind>(), DeveloperStorageKind::oldVersions);
    EXPECT_EQ(nlohmann::json(DeveloperTool::testBrowsers).get<DeveloperTool>(), DeveloperTool::testBrowsers);
    EXPECT_EQ(nlohmann::json(DeveloperEcosystem::cmake).get<DeveloperEcosystem>(), DeveloperEcosystem::cmake);
    EXPECT_ANY_THROW(nlohmann::json("ancient").get<DeveloperStorageKind>());
    // Xcode is the tool's title; the raw value is xcode, so reading it must throw.
    EXPECT_ANY_THROW(nlohmann::json("Xcode").get<DeveloperTool>());
    EXPECT_ANY_THROW(nlohmann::json(3).get<DeveloperEcosystem>());
}

}  // namespace
}  // namespace sorvel
