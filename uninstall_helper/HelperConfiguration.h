// Who may use the administrator helper and through which program: the administrator group, by name, the installed
// application's executable, and the program that asks the system's authority before each removal. Built-in
// defaults, or a configuration file that only root can change.
#pragma once

#include <string>
#include <string_view>

namespace sorvel {

struct HelperConfiguration {
    std::string administratorGroup;
    std::string application;  // absolute path of the only program the helper serves
    std::string authorityCheck;  // absolute path of the authority's checker (HelperAuthority)

    // The built-in defaults: group "sudo", the application where an installation puts it, and polkit's pkcheck.
    HelperConfiguration();

    // Where an installation puts the configuration file.
    static const std::string& installedPath();

    // The file at `path`, or the defaults when there is none. Throws HelperSetupError when the file is there but
    // root is not alone in reach of it, or it does not read.
    static HelperConfiguration load(const std::string& path);
    // The text of a configuration file: "key = value" lines ("administrator-group", "application",
    // "authority-check"), blank lines and "#" comments; a key left out keeps its default. Throws HelperSetupError
    // naming the line at fault.
    static HelperConfiguration parse(std::string_view text);

    bool operator==(const HelperConfiguration&) const = default;
};

}  // namespace sorvel
