// A fixture root and home with harmless scripts standing in for the developer tools, the home set as $HOME.
#pragma once

#include "SorvelScanner/Developer/DeveloperToolCommands.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "platform/tests/ScratchFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::testing {

class ToolFixture {
public:
    ToolFixture() { ::chmod(folder.path().c_str(), 0755); }
    ToolFixture(const ToolFixture&) = delete;
    ToolFixture& operator=(const ToolFixture&) = delete;

    // A script at `location`: "~/…" in the home, any other absolute path under the root. Folders on the way
    // are made 0755, so that the trust rules accept them.
    std::string tool(std::string_view location, std::string_view body, mode_t mode = 0755) const {
        const std::string path = at(location);
        folderAt(std::filesystem::path(path).parent_path().string());
        writeFile(path, "#!/bin/sh\n" + std::string(body) + "\n");
        ::chmod(path.c_str(), mode);
        return path;
    }
    std::string at(std::string_view location) const {
        if (location.starts_with("~/")) return home.path + "/" + std::string(location.substr(2));
        return root + std::string(location);
    }
    std::string folderAt(const std::string& path) const {
        std::filesystem::create_directories(path);
        for (std::filesystem::path p = path; p.string().size() > folder.path().size(); p = p.parent_path())
            ::chmod(p.c_str(), 0755);
        return path;
    }

    DeveloperToolCommands::Lookup lookup() const { return {root, {"/usr/bin", "~/go/bin", "~/.local/bin"}}; }

    DeveloperCommandAvailability availability(std::string_view id, std::string_view location) const {
        const std::string launch = at(location);
        auto executable = DeveloperToolCommands::trustedExecutable(launch);
        if (!executable) throw std::runtime_error("untrusted fixture tool " + launch);
        return {*DeveloperToolCommands::command(id), *executable, launch};
    }

    ScratchFolder folder;
    const std::string root = folder.folder("root");
    const FileURL home{folder.folder("home"), true};

private:
    ScopedHome ownHome_{home.path};
};

}  // namespace sorvel::testing
