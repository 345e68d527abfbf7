/*
 * Maps each storage kind to its stored name and its display title, and back from the name. One
 * table serves all of this, so JSON, lookup and titles cannot drift apart.
 */
#include "StorageAssetKind.h"

#include "StorageVocabulary.h"

#include <array>
#include <utility>

namespace sorvel {

namespace {

// Indexed by the enum's value, so rows must stay in the order of the StorageAssetKind cases. The
// first text is what JSON holds: changing it makes earlier data unreadable under that name, while
// the second is for display only.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> assetKindTexts = {{
    {"cache", "Cache"},
    {"applicationData", "Application data"},
    {"virtualMachine", "Virtual machine"},
    {"containerStorage", "Container storage"},
    {"runtime", "Runtime / developer component"},
    {"model", "Model storage"},
    {"backup", "Device backup"},
    {"generatedMedia", "Project media"},
    {"installer", "Installer / download"},
    {"unknown", "Unclassified storage"},
}};

}  // namespace

std::string_view rawValue(StorageAssetKind kind) { return assetKindTexts[static_cast<size_t>(kind)].first; }

std::string_view title(StorageAssetKind kind) { return assetKindTexts[static_cast<size_t>(kind)].second; }

// Searches the first column only, so a title such as "Device backup" is not a key; "backup" is.
std::optional<StorageAssetKind> storageAssetKind(std::string_view raw) {
    return StorageVocabulary::caseWithRaw<StorageAssetKind>(assetKindTexts,
                                                            &std::pair<std::string_view, std::string_view>::first, raw);
}

void to_json(nlohmann::json& json, StorageAssetKind kind) { json = std::string(rawValue(kind)); }

// Hands over the lookup above, so that decoding knows the same names as encoding.
void from_json(const nlohmann::json& json, StorageAssetKind& kind) {
    kind = StorageVocabulary::decode(json, storageAssetKind, "storage asset kind");
}

}  // namespace sorvel
