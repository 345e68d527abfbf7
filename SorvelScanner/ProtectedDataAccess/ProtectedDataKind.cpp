#include "ProtectedDataKind.h"

#include "SorvelScanner/Policy/NormalizedPath.h"

#include <nlohmann/json.hpp>

namespace sorvel {

namespace {

struct KindInfo {
    std::string_view raw;
    std::array<std::string_view, 2> paths;
    size_t pathCount;
    std::string_view subject;
};

const KindInfo& info(ProtectedDataKind kind) {
    static const std::array<KindInfo, 7> table = {{
        {"otherAppData", {"Library/Containers", "Library/Group Containers"}, 2, "Some app data"},
        {"desktop", {"Desktop", {}}, 1, "Your Desktop folder"},
        {"documents", {"Documents", {}}, 1, "Your Documents folder"},
        {"downloads", {"Downloads", {}}, 1, "Your Downloads folder"},
        {"iCloudDrive", {"Library/Mobile Documents", {}}, 1, "iCloud Drive"},
        {"photosLibrary", {"Pictures/Photos Library.photoslibrary", {}}, 1, "Your Photos library"},
        {"mediaLibrary", {"Music/Music", "Music/iTunes"}, 2, "Your Music library"},
    }};
    return table[static_cast<size_t>(kind)];
}

}  // namespace

std::string_view rawValue(ProtectedDataKind kind) { return info(kind).raw; }

std::optional<ProtectedDataKind> protectedDataKind(std::string_view raw) {
    for (auto kind : allProtectedDataKinds)
        if (info(kind).raw == raw) return kind;
    return std::nullopt;
}

std::span<const std::string_view> relativePaths(ProtectedDataKind kind) {
    const auto& entry = info(kind);
    return {entry.paths.data(), entry.pathCount};
}

std::string_view subjectText(ProtectedDataKind kind) { return info(kind).subject; }

std::string note(ProtectedDataKind kind) {
    if (kind == ProtectedDataKind::otherAppData)
        return "Some app data was skipped \u2014 macOS asked for permission to read other apps\u2019 data. "
               "Allow access when macOS asks, or turn on Full Disk Access, then scan again.";
    return std::string(subjectText(kind)) +
           " was skipped \u2014 macOS asked for permission to read it. Allow access when macOS asks, then scan again.";
}

std::string note(ProtectedDataKind kind, ProtectedDataSkipReason reason) {
    if (reason == ProtectedDataSkipReason::slow)
        return std::string(subjectText(kind)) + " took too long to read and was skipped. Scan again to include it.";
    return note(kind);
}

std::optional<ProtectedDataKind> classifyProtectedLocation(std::string_view path, std::string_view home) {
    const std::string p = NormalizedPath::normalize(path);
    while (home.ends_with('/')) home.remove_suffix(1);  // "/home/u/" and "/home/u" are one home
    const std::string h = NormalizedPath::normalize(home);
    for (auto kind : allProtectedDataKinds) {
        for (auto relative : relativePaths(kind)) {
            std::string candidate = h + "/" + std::string(relative);
            if (p == candidate) {
                if (kind == ProtectedDataKind::otherAppData) continue;  // a container root is not app data
                return kind;
            }
            candidate.push_back('/');
            if (p.starts_with(candidate)) return kind;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, ProtectedDataKind kind) { json = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& json, ProtectedDataKind& kind) {
    auto parsed = protectedDataKind(json.get<std::string>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown protected data kind", &json);
    kind = *parsed;
}

}  // namespace sorvel
