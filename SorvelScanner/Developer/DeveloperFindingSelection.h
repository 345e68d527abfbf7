// What the developer storage screen's controller offers the cleanup engine: handed-over findings leave its
// selection once their run is over.
#pragma once

#include <string>
#include <vector>

namespace sorvel {

// Main thread only.
class DeveloperFindingSelection {
public:
    virtual ~DeveloperFindingSelection() = default;
    // `ids` are the paths of the findings handed to the engine, cleaned or not.
    virtual void deselectFindings(const std::vector<std::string>& ids) = 0;
};

}  // namespace sorvel
