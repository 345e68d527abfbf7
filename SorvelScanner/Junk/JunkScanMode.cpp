/*
 * Converts a scan mode to its raw text, title and JSON, and back from text.
 */
#include "JunkScanMode.h"

#include "StorageVocabulary.h"

namespace sorvel {

std::string_view rawValue(JunkScanMode mode) { return mode == JunkScanMode::deep ? "deep" : "quick"; }

std::string_view title(JunkScanMode mode) { return mode == JunkScanMode::deep ? "Deep scan" : "Quick scan"; }

std::optional<JunkScanMode> junkScanMode(std::string_view raw) {
    // Compares with rawValue itself, so reading accepts exactly what writing produces; "Deep"
    // matches neither mode and gives nothing.
    for (JunkScanMode mode : JunkScanModes::allCases)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

void to_json(nlohmann::json& json, JunkScanMode mode) { json = std::string(rawValue(mode)); }

void from_json(const nlohmann::json& json, JunkScanMode& mode) {
    mode = StorageVocabulary::decode(json, junkScanMode, "junk scan mode");
}

}  // namespace sorvel
