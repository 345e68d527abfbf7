// One place a scan looked at or gave up on: where, how completely, and the producer's one-sentence reason.
#pragma once

#include "CoverageState.h"
#include "platform/FileURL.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace sorvel {

struct ScanCoverage {
    FileURL url;
    CoverageState state = CoverageState::measured;
    std::string detail;

    ScanCoverage() = default;
    ScanCoverage(FileURL url, CoverageState state, std::string detail)
        : url(std::move(url)), state(state), detail(std::move(detail)) {}

    // Path, state and detail run together: equal for entries about the same place, state and reason.
    std::string id() const;
    // Deliberately no operator==: consumers that merge lists compare path, state and detail themselves.
};

// {"url": "file:///…", "state": "…", "detail": "…"}; the url is the percent-encoded absolute file URL.
void to_json(nlohmann::json& json, const ScanCoverage& coverage);
void from_json(const nlohmann::json& json, ScanCoverage& coverage);

}  // namespace sorvel
