#include "ScanHistory.h"

#include "model/AppStorageLocation.h"
#include "model/HistoryArchive.h"

namespace sorvel::ScanHistory {

namespace {
constexpr std::string_view scanListKey = "summaries";
}

FileURL directory() { return AppStorageLocation::directory(); }

std::vector<ScanSummary> load(const FileURL& from) {
    return HistoryArchive::load<ScanSummary>(from, fileName, scanListKey, limit);
}

void save(const std::vector<ScanSummary>& summaries, const FileURL& to) {
    HistoryArchive::save(summaries, to, fileName, scanListKey, limit);
}

}  // namespace sorvel::ScanHistory
