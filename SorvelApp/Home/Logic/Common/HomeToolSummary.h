// The figures of another tool's last run that a Home card summarises: large files or duplicate copies.
#pragma once

#include <cstdint>
#include <string>

namespace sorvel {

struct HomeToolSummary {
    std::int64_t bytes = 0;
    std::int64_t count = 0;
    std::string scope = {};  // where the last run looked

    bool operator==(const HomeToolSummary&) const = default;
};

}  // namespace sorvel
