/*
 * Finds model and tool folders that environment variables point to. discover() looks up each
 * variable in the map it is given and passes the value through acceptedFolder(), which returns a
 * cleaned absolute folder or refuses it. The disk is not consulted here, so a result says where a
 * folder is configured, not that it exists.
 */
#include "ConfiguredStorageLocation.h"

#include "platform/UnicodeText.h"

#include <optional>
#include <string_view>

namespace sorvel::StorageConfiguration {

namespace {

constexpr size_t maxValueBytes = 4095;

// Stops at one character, so "/" stays "/".
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The folder a variable's value names, with `suffix` appended; nothing for a value that must not be used.
std::optional<FileURL> acceptedFolder(const std::string& value, const FileURL& home, std::string_view suffix) {
    if (value.empty() || value.size() > maxValueBytes) return std::nullopt;
    if (UnicodeText::containsControlCharacters(value)) return std::nullopt;
    // Trimmed so that the comparison with the rebuilt folder, which has no trailing slash, can
    // match.
    const std::string homePath(withoutTrailingSlashes(home.path));
    std::string path = value;
    // With home "/Users/me", "~/models" becomes "/Users/me/models". A lone "~" or "~name" is not
    // expanded and fails the test for a leading slash.
    if (value.starts_with("~/")) {
        path = homePath;
        if (value.size() > 2) path.append("/").append(value, 2);
    }
    if (!path.starts_with("/")) return std::nullopt;

    // Rebuilt from its pieces: no empty pieces, no trailing "/"; a ".." piece would leave the named folder.
    std::string folder;
    std::string_view rest = path;
    // "/data//models/" yields the pieces "", "data", "", "models" and rebuilds to "/data/models".
    // Only a piece that is exactly ".." is refused; "..old" is an ordinary name.
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (piece == "..") return std::nullopt;
        if (!piece.empty()) folder.append("/").append(piece);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (!suffix.empty()) folder.append("/").append(suffix);
    if (folder.empty()) folder.push_back('/');
    // Tested after the suffix is added: "~/" alone is refused as the home folder, but with suffix
    // "hub" it names a folder below home and is accepted. Taking the root or home would claim far
    // more than one tool's storage.
    if (folder == "/" || folder == homePath) return std::nullopt;
    return FileURL(folder, true);
}

// A null pointer means absent, while a present but empty value still gives a pointer; the hub
// chain relies on that difference. The pointer refers into the caller's map.
const std::string* variable(const std::map<std::string, std::string>& environment, const std::string& name) {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : &found->second;
}

}  // namespace

// The hub folder, if any, comes first, then the single variables in table order. Two variables
// that name the same folder give two entries.
std::vector<ConfiguredStorageLocation> discover(const FileURL& home,
                                                const std::map<std::string, std::string>& environment) {
    std::vector<ConfiguredStorageLocation> locations;
    auto add = [&](const std::string& source, const std::string& value, std::string_view suffix, const char* owner,
                   StorageHandoff handoff) {
        if (auto folder = acceptedFolder(value, home, suffix))
            locations.push_back({std::move(*folder), owner, source, handoff});
    };

    // The first variable of the hub chain that is present decides, even when its value is refused.
    struct HubSource {
        const char* name;
        std::string_view suffix;
    };
    // An empty HF_HUB_CACHE therefore ends the search without a location, even if HF_HOME is set.
    // The suffixes lead from a general cache folder to the hub's part of it: HF_HOME "/data/hf"
    // gives "/data/hf/hub".
    for (const HubSource& hub : {HubSource{"HF_HUB_CACHE", ""}, HubSource{"HUGGINGFACE_HUB_CACHE", ""},
                                 HubSource{"HF_HOME", "hub"}, HubSource{"XDG_CACHE_HOME", "huggingface/hub"}}) {
        if (const std::string* value = variable(environment, hub.name)) {
            add(hub.name, *value, hub.suffix, "Hugging Face", StorageHandoff::huggingFace);
            break;
        }
    }
    struct Single {
        const char* name;
        const char* owner;
        StorageHandoff handoff;
    };
    // Unlike the chain above, these are independent: each one present is tried, and a refused
    // value does not affect the others.
    for (const Single& single : {Single{"HF_XET_CACHE", "Hugging Face", StorageHandoff::huggingFace},
                                 Single{"HF_ASSETS_CACHE", "Hugging Face", StorageHandoff::huggingFace},
                                 Single{"HF_DATASETS_CACHE", "Hugging Face", StorageHandoff::huggingFace},
                                 Single{"OLLAMA_MODELS", "Ollama", StorageHandoff::ollama},
                                 Single{"ANDROID_HOME", "Android tools", StorageHandoff::android},
                                 Single{"ANDROID_AVD_HOME", "Android tools", StorageHandoff::android}}) {
        if (const std::string* value = variable(environment, single.name))
            add(single.name, *value, "", single.owner, single.handoff);
    }
    return locations;
}

}  // namespace sorvel::StorageConfiguration
