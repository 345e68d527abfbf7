// A tool cleanup command that can run here, with the trusted copy of the tool it runs.
#pragma once

#include "DeveloperToolCommand.h"
#include "platform/FileURL.h"

#include <string>

namespace sorvel {

struct DeveloperCommandAvailability {
    DeveloperToolCommand command;
    FileURL executable;  // every link resolved; a run re-checks that the launch path still leads here
    std::string launchPath;  // the candidate that passed, as expanded; may be a symbolic link

    const std::string& id() const { return command.id; }

    bool operator==(const DeveloperCommandAvailability&) const = default;
};

}  // namespace sorvel
