// Ranking a group's files for keeping, shared by the finder's byte verification and its side-by-side reading.
#pragma once

#include "SorvelScanner/Duplicates/DuplicateFile.h"
#include "platform/Statx.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel::DuplicateFinder {

// Text order under canonical equivalence; raw bytes only to tell apart names that decode alike.
bool textBefore(const std::string& a, const std::string& b);

// The keeping order with each file's creation date already read (absent: the distant future).
std::vector<DuplicateFile> rankedWithCreation(std::vector<DuplicateFile> files,
                                              const std::vector<std::optional<StatxTime>>& created);

}  // namespace sorvel::DuplicateFinder
