// The three controllers of "Move to SSD", made in the order they stand on each other and released in the reverse:
// the drives and records, what can move, and a move in progress.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationCandidates.h"
#include "SorvelApp/Relocation/Logic/RelocationOperations.h"
#include "SorvelApp/Relocation/Logic/RelocationRecords.h"

#include <memory>

namespace sorvel {

struct RelocationControllers {
    explicit RelocationControllers(const RelocationServices& services)
        : records(std::make_unique<RelocationRecords>(services)),
          candidates(std::make_unique<RelocationCandidates>(services, *records)),
          operations(std::make_unique<RelocationOperations>(services, *records, *candidates)) {}

    std::unique_ptr<RelocationRecords> records;
    std::unique_ptr<RelocationCandidates> candidates;
    std::unique_ptr<RelocationOperations> operations;
};

}  // namespace sorvel
