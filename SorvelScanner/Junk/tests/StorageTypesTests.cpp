/*
 * Pins down the small storage types of the scanner: the raw names and titles of its enums, object
 * identity, the locations read from environment variables, and the JSON form of the timing record.
 * Enum names go through text and back, both directly and through nlohmann::json, and a wrong
 * spelling or type must be refused. The configuration test is a table of environments, each run
 * through StorageConfiguration::discover and compared with the expected sources and paths in
 * order.
 */
#include "SorvelScanner/Junk/ConfiguredStorageLocation.h"
#include "SorvelScanner/Junk/DeepScanOptions.h"
#include "SorvelScanner/Junk/JunkScanMode.h"
#include "SorvelScanner/Junk/ScanPerformance.h"
#include "SorvelScanner/Junk/StorageDetails.h"
#include "SorvelScanner/Junk/StorageObjectID.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

namespace sorvel {
namespace {

TEST(StorageVocabularyTest, ModesKindsRecurrencesAndHandoffs) {
    EXPECT_EQ(junkScanMode("deep"), JunkScanMode::deep);
    // Raw names match by exact letter case; there is no folding, here or in the JSON form below.
    EXPECT_EQ(junkScanMode("Deep"), std::nullopt);
    EXPECT_EQ(JunkScanModes::allCases.front(), JunkScanMode::quick);
    EXPECT_EQ(rawValue(JunkScanMode::deep), "deep");
    EXPECT_EQ(title(JunkScanMode::quick), "Quick scan");
    EXPECT_EQ(nlohmann::json("quick").get<JunkScanMode>(), JunkScanMode::quick);

    EXPECT_EQ(title(StorageAssetKind::runtime), "Runtime / developer component");
    EXPECT_EQ(title(StorageAssetKind::unknown), "Unclassified storage");
    EXPECT_EQ(storageAssetKind("generatedMedia"), StorageAssetKind::generatedMedia);
    EXPECT_EQ(explanation(StorageRecurrence::returnsIfReused),
              "May return when this project, model or environment is used again.");
    EXPECT_EQ(nlohmann::json(StorageRecurrence::notExpectedWithoutReinstall), "notExpectedWithoutReinstall");

    EXPECT_EQ(nlohmann::json("huggingFace").get<StorageHandoff>(), StorageHandoff::huggingFace);
    // The two JSON refusals differ in kind: a string that names no handoff, then a value that is
    // not a string.
    EXPECT_THROW(nlohmann::json("huggingface").get<StorageHandoff>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(3).get<StorageHandoff>(), nlohmann::json::exception);
    // Walks the handoffs by number, 0 to 18, so their values must run without gaps. One added
    // after these is covered only once the bound is raised.
    for (int i = 0; i < 19; ++i) {
        const auto handoff = static_cast<StorageHandoff>(i);
        EXPECT_EQ(storageHandoff(rawValue(handoff)), handoff);
        EXPECT_FALSE(title(handoff).empty());
        EXPECT_TRUE(url(handoff).starts_with("https://")) << rawValue(handoff);
        EXPECT_EQ(url(handoff).find(' '), std::string_view::npos);
    }
}

TEST(StorageObjectIDTest, SameInodeOnAnotherDeviceIsAnotherObject) {
    // Three entries with one repeated leave two objects. This needs the hash and the equality to
    // agree, and both to take in the device as well as the inode.
    std::unordered_set<StorageObjectID> objects{{1, 7}, {2, 7}, {1, 7}};
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_NE((StorageObjectID{1, 7}), (StorageObjectID{2, 7}));
    EXPECT_FALSE(StorageDetails{}.handoff);
    EXPECT_FALSE(DeepScanOptions{}.includeSharedLocations);
}

TEST(StorageConfigurationTest, VariablesBecomeLocations) {
    const FileURL home("/Users/a", true);
    // The two long strings stand on either side of the length limit: a path of 4095 bytes is
    // accepted, one of 4096 refused. The rows replace the first letter with a slash, which keeps
    // the length.
    const std::string tab = "/data\tx", long4095(4095, 'a'), long4096(4096, 'a');
    struct Case {
        const char* name;
        // A map, so the order in which a row lists its variables has no effect. The expected list
        // is ordered: it follows the search's own order, with the HF names ahead of OLLAMA_MODELS
        // and the ANDROID names, not the alphabet.
        std::map<std::string, std::string> environment;
        std::vector<std::pair<std::string, std::string>> expected;  // source, path
    };
    // A variable that is set but refused, or empty, still counts as set: HF_HOME is not used in
    // its place. The home itself is refused as a location, yet HF_HOME set to it passes, because
    // the folder that results is the hub inside it. Only a whole ".." component is a parent step,
    // so "..avd" is kept. A tilde is expanded just before a slash: "~/models" works, "~" and
    // "~bob/x" do not.
    const std::vector<Case> cases = {
        {"nothing", {{"PATH", "/usr/bin"}}, {}},
        {"hub cache in the home", {{"HF_HUB_CACHE", "~/models"}}, {{"HF_HUB_CACHE", "/Users/a/models"}}},
        {"the older hub name", {{"HUGGINGFACE_HUB_CACHE", "/m"}}, {{"HUGGINGFACE_HUB_CACHE", "/m"}}},
        {"the newer name wins",
         {{"HUGGINGFACE_HUB_CACHE", "/old"}, {"HF_HUB_CACHE", "/new"}},
         {{"HF_HUB_CACHE", "/new"}}},
        {"a refused hub hides HF_HOME",
         {{"HF_HUB_CACHE", "cache/hub"}, {"HF_HOME", "/hf"}, {"HF_XET_CACHE", "/xet"}},
         {{"HF_XET_CACHE", "/xet"}}},
        {"an empty hub hides it too", {{"HF_HUB_CACHE", ""}, {"HF_HOME", "/hf"}}, {}},
        {"HF_HOME gets hub", {{"HF_HOME", "/data/hf/"}}, {{"HF_HOME", "/data/hf/hub"}}},
        {"XDG cache", {{"XDG_CACHE_HOME", "/data/cache"}}, {{"XDG_CACHE_HOME", "/data/cache/huggingface/hub"}}},
        {"HF_HOME at the home itself", {{"HF_HOME", "~/"}}, {{"HF_HOME", "/Users/a/hub"}}},
        {"the home itself", {{"HF_HUB_CACHE", "~/"}, {"OLLAMA_MODELS", "/Users/a"}}, {}},
        {"the root", {{"ANDROID_HOME", "/"}}, {}},
        {"a parent step", {{"ANDROID_AVD_HOME", "/Volumes/X/avd/../avd"}}, {}},
        {"dots in a name", {{"ANDROID_AVD_HOME", "/Volumes/X/..avd"}}, {{"ANDROID_AVD_HOME", "/Volumes/X/..avd"}}},
        {"control characters", {{"OLLAMA_MODELS", tab}, {"ANDROID_HOME", "/a\nb"}}, {}},
        {"a tilde alone", {{"OLLAMA_MODELS", "~"}, {"ANDROID_HOME", "~bob/x"}}, {}},
        {"length",
         {{"OLLAMA_MODELS", "/" + long4095.substr(1)}, {"ANDROID_HOME", "/" + long4096.substr(1)}},
         {{"OLLAMA_MODELS", "/" + long4095.substr(1)}}},
        {"one folder, two variables",
         {{"HF_HUB_CACHE", "/m"}, {"HF_XET_CACHE", "/m"}},
         {{"HF_HUB_CACHE", "/m"}, {"HF_XET_CACHE", "/m"}}},
        {"every variable",
         {{"HF_HUB_CACHE", "/1"},
          {"HF_XET_CACHE", "/2"},
          {"HF_ASSETS_CACHE", "/3"},
          {"HF_DATASETS_CACHE", "/4"},
          {"OLLAMA_MODELS", "/5"},
          {"ANDROID_HOME", "/6"},
          {"ANDROID_AVD_HOME", "/7"}},
         {{"HF_HUB_CACHE", "/1"},
          {"HF_XET_CACHE", "/2"},
          {"HF_ASSETS_CACHE", "/3"},
          {"HF_DATASETS_CACHE", "/4"},
          {"OLLAMA_MODELS", "/5"},
          {"ANDROID_HOME", "/6"},
          {"ANDROID_AVD_HOME", "/7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& location : StorageConfiguration::discover(home, c.environment))
            found.emplace_back(location.source, location.url.path);
        // Compared as a list, so order and repeats count: two variables naming one folder must
        // give two locations.
        EXPECT_EQ(found, c.expected);
    }
    const auto hub = StorageConfiguration::discover(home, {{"HF_HUB_CACHE", "~/models"}, {"OLLAMA_MODELS", "/o"}});
    EXPECT_EQ(hub[0].owner, "Hugging Face");
    EXPECT_EQ(hub[0].handoff, StorageHandoff::huggingFace);
    // The id is the variable's name followed directly by the path, so two variables that name the
    // same folder still have different ids.
    EXPECT_EQ(hub[0].id(), "HF_HUB_CACHE/Users/a/models");
    EXPECT_EQ(hub[1].owner, "Ollama");
    EXPECT_EQ(hub[1].handoff, StorageHandoff::ollama);
    EXPECT_EQ(StorageConfiguration::discover(home, {{"ANDROID_HOME", "/sdk"}})[0].owner, "Android tools");
}

TEST(ScanPerformanceTest, JSONForm) {
    // A default record writes out its zeros and its empty list. That matters because reading back
    // requires the keys, as the first refusal below shows.
    EXPECT_EQ(nlohmann::json(ScanPerformance{}),
              nlohmann::json::parse(R"({"applicationSeconds":0.0,"discoverySeconds":0.0,"locations":[]})"));
    const ScanPerformance performance{1.5, 0.25, {{"browser", 12, 0.5, 0.125}, {"user", 1, 0, 0.01}}};
    const nlohmann::json json = performance;
    EXPECT_EQ(json["locations"][0]["category"], "browser");
    // The round trip stays inside the json value and never becomes text, so doubles such as 0.01
    // come back exactly and can be compared with equality.
    EXPECT_EQ(json.get<ScanPerformance>(), performance);

    // Parsing sits inside the try as well, so a typing mistake in one of the texts below would
    // also read as a refusal.
    auto decodes = [](const char* text) {
        try {
            nlohmann::json::parse(text).get<ScanPerformance>();
            return true;
        } catch (const nlohmann::json::exception&) {
            return false;
        }
    };
    EXPECT_FALSE(decodes(R"({"applicationSeconds":0,"discoverySeconds":0})"));
    // An unknown key is passed over, and whole numbers are accepted for seconds.
    EXPECT_TRUE(decodes(R"({"applicationSeconds":0,"discoverySeconds":0,"locations":[],"extra":true})"));
    EXPECT_FALSE(decodes(
        R"({"applicationSeconds":0,"discoverySeconds":0,"locations":[{"category":"user","entries":"1","enumerationSeconds":0,"checkingSeconds":0}]})"));
    // nlohmann::json by itself would convert 1.5 to 1 for an integer field, so this refusal
    // depends on a check in the decoder.
    EXPECT_FALSE(decodes(
        R"({"applicationSeconds":0,"discoverySeconds":0,"locations":[{"category":"user","entries":1.5,"enumerationSeconds":0,"checkingSeconds":0}]})"));
    EXPECT_FALSE(decodes(R"({"applicationSeconds":"0","discoverySeconds":0,"locations":[]})"));
}

}  // namespace
}  // namespace sorvel
