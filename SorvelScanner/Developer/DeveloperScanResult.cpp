/*
 * Gathers the tools named by the findings into a set, so each appears once.
 */
#include "DeveloperScanResult.h"

namespace sorvel {

std::set<DeveloperTool> DeveloperScanResult::toolsWithFindings() const {
    std::set<DeveloperTool> tools;
    for (const auto& finding : findings)
        if (finding.tool) tools.insert(*finding.tool);
    return tools;
}

}  // namespace sorvel
