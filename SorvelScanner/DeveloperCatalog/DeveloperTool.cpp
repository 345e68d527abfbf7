/*
 * Turns a tool value into its identifier and display texts, and turns the identifier back into the
 * value, for direct callers and for JSON. One constant table serves both directions: the
 * enumerator's number is the row index on the way out, and the index of the matching row is the
 * enumerator on the way back. The JSON functions go through the same two lookups, so stored data
 * holds the identifier text and does not depend on the enumerators' numbers.
 */
#include "DeveloperTool.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sorvel {

namespace {

struct ToolTexts {
    std::string_view raw;
    std::string_view title;
    std::string_view summary;
};

// Rows must stand in the order of the DeveloperTool enumerators, because a row is found by number
// alone: node is the sixth enumerator, so index 5 must be the Node.js row. With a row too few, the
// last entry would have empty texts.
constexpr std::array<ToolTexts, 16> toolTexts = {{
    {"xcode", "Xcode", "Build data, device support files, caches and archives"},
    {"simulators", "Simulators & previews", "Simulator devices, SwiftUI previews and simulator logs"},
    {"swiftPackages", "Swift, CocoaPods & Carthage", "Swift package, CocoaPods and Carthage download caches"},
    {"android", "Android, Gradle & Java", "Gradle caches and downloads, Android Studio caches, SDK and Maven"},
    {"flutter", "Flutter & Dart", "Pub package cache and Flutter versions"},
    {"node", "Node.js", "npm, Yarn, pnpm, Bun and Corepack caches, and installed Node versions"},
    {"python", "Python", "pip, Poetry, Pipenv and uv caches, and installed Python versions"},
    {"rust", "Rust", "Cargo downloads and sources, and installed toolchains"},
    {"go", "Go", "Go build cache and downloaded modules"},
    {"packageManagers", "Ruby, PHP, .NET & Deno", "RubyGems, Bundler, Composer, NuGet and Deno caches"},
    {"homebrew", "Homebrew", "Downloaded bottles, metadata, logs and old package versions"},
    {"containers", "Docker & containers", "Docker Desktop, OrbStack, Colima and Podman storage"},
    {"editors", "VS Code, Cursor & Zed", "Editor caches, downloaded extensions and logs"},
    {"jetbrains", "JetBrains IDEs", "IDE caches and indexes (Local History is always kept)"},
    {"testBrowsers", "Test browsers & Electron", "Playwright, Puppeteer and Cypress browsers, Electron downloads"},
    {"aiTools", "AI coding tools", "Old Claude Code versions, local models and agent data"},
}};

}  // namespace

std::string_view rawValue(DeveloperTool tool) { return toolTexts[static_cast<size_t>(tool)].raw; }
std::string_view title(DeveloperTool tool) { return toolTexts[static_cast<size_t>(tool)].title; }
std::string_view summary(DeveloperTool tool) { return toolTexts[static_cast<size_t>(tool)].summary; }

std::optional<DeveloperTool> developerTool(std::string_view raw) {
    for (size_t i = 0; i < toolTexts.size(); ++i)
        if (toolTexts[i].raw == raw) return static_cast<DeveloperTool>(i);
    return std::nullopt;
}

void to_json(nlohmann::json& json, DeveloperTool tool) { json = std::string(rawValue(tool)); }

void from_json(const nlohmann::json& json, DeveloperTool& tool) {
    // A value that is not a string already throws here, inside get.
    auto parsed = developerTool(json.get<std::string>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown developer tool", &json);
    // Assigned only after the check, so unknown text leaves the caller's value untouched.
    tool = *parsed;
}

}  // namespace sorvel
