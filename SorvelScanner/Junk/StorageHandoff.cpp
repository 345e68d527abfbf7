/*
 * Answers every question about a handoff from one constant table that holds a raw string, a link
 * label and an address per row. Going from a case to its text indexes the table with the case's
 * numeric value; going from text to a case searches the raw column and casts the index of the
 * matching row back to the enum. The JSON functions pass through these same two lookups, so what
 * one writes the other reads back.
 */
#include "StorageHandoff.h"

#include "StorageVocabulary.h"

#include <array>

namespace sorvel {

namespace {

struct HandoffText {
    std::string_view raw, title, url;
};

// Rows stand in the order the enum declares its cases, because both directions rely on position:
// docker has the value 2 and sits at index 2. A row out of place would silently give a case
// another tool's link. A new case needs its row at the same position and a larger array size.
constexpr std::array<HandoffText, 19> handoffTexts = {{
    {"adobe", "Adobe storage guidance", "https://helpx.adobe.com/after-effects/using/memory-storage.html"},
    {"photoshop", "Photoshop scratch settings",
     "https://helpx.adobe.com/photoshop/using/scratch-disks-preferences.html"},
    {"docker", "Docker storage guidance", "https://docs.docker.com/desktop/troubleshoot-and-support/faqs/macfaqs/"},
    {"parallels", "Parallels space reclamation", "https://kb.parallels.com/en/123553"},
    {"vmware", "VMware support", "https://www.vmware.com/products/desktop-hypervisor/workstation-and-fusion"},
    {"utm", "UTM documentation", "https://docs.getutm.app/"},
    {"colima", "Colima documentation", "https://github.com/abiosoft/colima"},
    {"orbstack", "OrbStack storage guidance", "https://docs.orbstack.dev/architecture"},
    {"podman", "Podman machine guidance", "https://docs.podman.io/en/latest/markdown/podman-machine.1.html"},
    {"rancher", "Rancher Desktop documentation", "https://docs.rancherdesktop.io/"},
    {"xcode", "Xcode component settings",
     "https://developer.apple.com/documentation/xcode/downloading-and-installing-additional-xcode-components"},
    {"android", "Android device management", "https://developer.android.com/studio/run/managing-avds"},
    {"huggingFace", "Hugging Face cache management", "https://huggingface.co/docs/huggingface_hub/guides/manage-cache"},
    {"ollama", "Ollama model management", "https://github.com/ollama/ollama/blob/main/docs/faq.md"},
    {"lmStudio", "LM Studio documentation", "https://lmstudio.ai/docs/app"},
    {"finalCut", "Final Cut generated media",
     "https://support.apple.com/guide/final-cut-pro/delete-render-files-ver2b2c36d3d/mac"},
    {"backups", "Finder backup management", "https://support.apple.com/en-us/108809"},
    {"homebrew", "Homebrew cleanup guidance", "https://docs.brew.sh/Manpage#cleanup-options-formulacask-"},
    {"packageManager", "Package storage guidance", "https://docs.npmjs.com/cli/commands/npm-cache"},
}};

}  // namespace

// The index is not range-checked, so the argument has to be one of the declared cases.
std::string_view rawValue(StorageHandoff handoff) { return handoffTexts[static_cast<size_t>(handoff)].raw; }

std::string_view title(StorageHandoff handoff) { return handoffTexts[static_cast<size_t>(handoff)].title; }

std::string_view url(StorageHandoff handoff) { return handoffTexts[static_cast<size_t>(handoff)].url; }

// The match is exact, including letter case: "huggingFace" is found, "huggingface" gives nullopt.
std::optional<StorageHandoff> storageHandoff(std::string_view raw) {
    return StorageVocabulary::caseWithRaw<StorageHandoff>(handoffTexts, &HandoffText::raw, raw);
}

void to_json(nlohmann::json& json, StorageHandoff handoff) { json = std::string(rawValue(handoff)); }

// A value that is not a string, or a string no row has, throws from decode before the assignment,
// so the target keeps its previous value.
void from_json(const nlohmann::json& json, StorageHandoff& handoff) {
    handoff = StorageVocabulary::decode(json, storageHandoff, "storage handoff");
}

}  // namespace sorvel
