// The scan history archive: the last 20 scan summaries in "history.json" in the application data folder.
#pragma once

#include "model/ScanSummary.h"
#include "platform/FileURL.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace sorvel::ScanHistory {

inline constexpr std::size_t limit = 20;
inline constexpr std::string_view fileName = "history.json";

// ~/Library/Application Support/Sorvel; not created here.
FileURL directory();

// The stored summaries (the first 20), or none when there is no archive. Throws FileError when the file
// cannot be read or has another version (fileReadCorruptFile), DecodingError when anything in it is
// malformed; nothing partial is returned.
std::vector<ScanSummary> load(const FileURL& from);

// Writes the first 20 summaries, creating the folder and its parents. Throws FileError or EncodingError;
// the previous archive then stays as it was.
void save(const std::vector<ScanSummary>& summaries, const FileURL& to);

}  // namespace sorvel::ScanHistory
