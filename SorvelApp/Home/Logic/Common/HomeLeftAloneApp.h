// One app whose junk findings a Home cleanup left alone, with those findings.
#pragma once

#include "SorvelScanner/Junk/JunkCandidate.h"
#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct HomeLeftAloneApp {
    Uuid id = Uuid::random();
    std::string name;
    std::int64_t bytes = 0;
    bool skipped = false;  // kept open or skipped by the user, or never to be asked
    bool canRetry = false;  // may be asked to quit again
    std::vector<JunkCandidate> candidates;
    std::optional<FileURL> icon;  // the bundle whose icon to show, when known
};

}  // namespace sorvel
