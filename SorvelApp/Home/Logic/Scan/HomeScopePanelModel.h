// What the "Next scan" panel shows: the depth choice and its description, the note on a result of the other
// depth, the extra folders of a Full scan with the tool-declared folders worth offering, and which buttons
// show. Plain C++ over the Home facts; every control is disabled while the screen works.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelScanner/Junk/ConfiguredStorageLocation.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

// A tool-declared folder offered for the next Full scan.
struct HomeScopeSuggestion {
    FileURL url = {};
    std::string text = {};  // "Ollama custom location (OLLAMA_MODELS): ~/models"

    bool operator==(const HomeScopeSuggestion&) const = default;
};

// A folder the user added to the next Full scan.
struct HomeScopeFolder {
    FileURL url = {};
    std::string path = {};  // shown with "~" for the home folder
    std::string removeLabel = {};  // "Remove ~/models from the next scan"

    bool operator==(const HomeScopeFolder&) const = default;
};

struct HomeScopePanelModel {
    std::string subtitle = {};
    JunkScanMode mode = JunkScanMode::quick;  // the selected depth
    std::string description = {};
    std::optional<std::string> modeNote = {};
    bool showsExtraFolders = false;
    HomeButton addFolder = {};
    std::vector<HomeScopeSuggestion> suggestions = {};
    std::vector<HomeScopeFolder> folders = {};
    bool showsScanAgain = false;
    bool enabled = true;

    bool operator==(const HomeScopePanelModel&) const = default;

    static HomeScopePanelModel of(const HomePresenter& presenter);
    static std::string title(JunkScanMode mode);
    static std::string describing(JunkScanMode mode);
    // The configured locations neither added already nor inside a place the last scan measured, in order.
    static std::vector<ConfiguredStorageLocation> suggested(const std::vector<ConfiguredStorageLocation>& configured,
                                                            const std::vector<FileURL>& roots,
                                                            const std::optional<JunkScanResult>& result);
    // `roots` without any entry equal to `folder`.
    static std::vector<FileURL> removing(std::vector<FileURL> roots, const FileURL& folder);
};

}  // namespace sorvel
