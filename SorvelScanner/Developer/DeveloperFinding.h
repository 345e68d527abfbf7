// One developer-storage place offered for cleanup: what it is, its measured parts and whether it can go now.
#pragma once

#include "SorvelScanner/DeveloperCatalog/DeveloperEcosystem.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperStorageKind.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperTool.h"
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "platform/FileURL.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel {

struct DeveloperFinding {
    // Whether the finding can be cleaned now; partlyReady, waiting and blocked carry the user's text.
    struct Readiness {
        enum class Case { partlyReady, waiting, blocked, ready, lookOnly };

        static constexpr std::string_view nothingRemovableText = "Nothing here can be removed right now.";

        Case state = Case::blocked;
        std::string text{nothingRemovableText};  // empty for ready and lookOnly

        static Readiness partlyReady(std::string text) { return {Case::partlyReady, std::move(text)}; }
        static Readiness waiting(std::string text) { return {Case::waiting, std::move(text)}; }
        static Readiness blocked(std::string text) { return {Case::blocked, std::move(text)}; }
        static Readiness ready() { return {Case::ready, {}}; }
        static Readiness lookOnly() { return {Case::lookOnly, {}}; }

        bool carriesText() const {
            return state == Case::partlyReady || state == Case::waiting || state == Case::blocked;
        }
        // Same case and, where the case carries one, the same text.
        bool operator==(const Readiness& other) const {
            return state == other.state && (!carriesText() || text == other.text);
        }
    };

    FileURL url;
    std::string ruleID;
    std::optional<DeveloperTool> tool = std::nullopt;
    std::optional<DeveloperEcosystem> ecosystem = std::nullopt;
    std::optional<std::string> projectID = std::nullopt;  // the project folder's path; project findings only
    DeveloperStorageKind kind = DeveloperStorageKind::rebuilds;
    std::string name;
    std::string title;
    std::optional<std::string> note = std::nullopt;
    std::string consequence;
    std::optional<std::string> restore = std::nullopt;
    std::optional<std::string> guidance = std::nullopt;
    std::vector<std::string> commandIDs = {};
    std::optional<std::chrono::system_clock::time_point> lastChanged = std::nullopt;
    std::int64_t bytes = 0;
    std::vector<JunkCandidate> parts = {};
    Readiness readiness = {};
    std::optional<JunkCandidate> recheckCandidate = std::nullopt;

    const std::string& id() const { return url.path; }

    // The parts the engine may delete now: none unless the finding is ready or partly ready.
    std::vector<JunkCandidate> removableParts() const;
    // Managed storage never; anything else when something is removable now.
    bool canClean() const;
    // What cleaning now frees: each removable part without its hard-linked share, never below 0.
    std::int64_t removableBytes() const;
    // Tool findings of the kinds that start selected, when ready.
    bool selectedByDefault() const;
    // This finding after a cleanup that removed `deleted` and touched `affected`; nothing when none of it is left.
    std::optional<DeveloperFinding> updatingAfterCleanup(const PathMatcher& deleted, const PathMatcher& affected) const;
};

}  // namespace sorvel
