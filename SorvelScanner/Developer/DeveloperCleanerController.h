// The developer storage screen's state; for now only the selection the cleanup engine updates.
#pragma once

#include "platform/Published.h"

#include <set>
#include <string>

namespace sorvel {

// Main thread only.
class DeveloperCleanerController {
public:
    Published<std::set<std::string>> selection;  // paths of the selected findings
};

}  // namespace sorvel
