// The small routines the junk measuring leans on: sizing one file, running tools, timing records, orders.
#pragma once

#include "JunkCandidate.h"
#include "JunkCategory.h"
#include "JunkScanTarget.h"
#include "ScanPerformance.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"
#include "platform/Statx.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sorvel::JunkMeasuring {

// The allocated bytes (512-byte blocks) a status gives.
std::int64_t allocatedBytes(const StatxRecord& record);
// Allocated bytes (512-byte blocks) of `name` in the open folder `parent`, read without following a link;
// the identity read there must equal `expected`. Throws IdentityError::unavailable otherwise.
std::int64_t allocatedSizeIfUnchanged(int parent, const std::string& name, const FileIdentity& expected);

// The running names that satisfy `required` by tool family; nothing when nothing is required.
std::set<std::string> runningTools(const std::set<std::string>& running, const std::set<std::string>& required);

// Appends the location's record (checking time = now - startedAt - enumerationSeconds, never below 0) and
// adds its entries to the run's count of checked entries.
void recordLocationTiming(JunkCategory category, std::int64_t entries, double enumerationSeconds, double startedAt,
                          double now, ScanPerformance& performance, std::int64_t& filesChecked);

// The targets of one category, order kept.
std::vector<JunkScanTarget> targets(const std::vector<JunkScanTarget>& all, JunkCategory category);

// Largest bytes first; equal sizes keep their order.
void sortCandidatesBySize(std::vector<JunkCandidate>& candidates);

// Some exclusion is `url` or lies beneath it (whole components, normal form).
bool holdsExcludedPath(const std::vector<std::string>& exclusions, const FileURL& url);

// Nodes per chunk of the parallel policy check: about four chunks per processor, never fewer than 64 nodes.
std::int64_t policyCheckChunkSize(std::int64_t nodeCount, std::int64_t activeProcessors);

}  // namespace sorvel::JunkMeasuring
