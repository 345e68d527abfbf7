// The whole result of one developer storage scan: findings, projects, runnable commands and coverage.
#pragma once

#include "DeveloperCommandAvailability.h"
#include "DeveloperFinding.h"
#include "DeveloperProject.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperTool.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "platform/FileURL.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct DeveloperScanResult {
    std::vector<DeveloperFinding> findings = {};
    std::vector<DeveloperProject> projects = {};
    std::vector<DeveloperCommandAvailability> commands = {};
    std::vector<FileURL> projectRoots = {};  // the roots actually walked
    std::vector<ScanCoverage> coverage = {};
    std::vector<std::string> issues = {};
    std::chrono::system_clock::time_point date = std::chrono::system_clock::now();
    int foldersSearched = 0;
    std::set<DeveloperTool> toolsFound = {};

    // The tools of the findings that have one.
    std::set<DeveloperTool> toolsWithFindings() const;
};

}  // namespace sorvel
