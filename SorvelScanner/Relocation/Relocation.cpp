// Journal storage and the engine's fixed names.
#include "Relocation.h"

#include "LegacyRelocationJournal.h"
#include "RelocationJSON.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/AppStorageLocation.h"
#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "platform/DirectoryStream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace sorvel::Relocation {

namespace {

// Journals hold whole inventories; this bounds what one file may make us read.
constexpr size_t maximumJournalBytes = size_t{256} << 20;

}  // namespace

FileURL journalsDirectory() { return AppStorageLocation::directory().appending("Relocations", true); }

std::string encoded(const RelocationJournal& journal) { return RelocationJSON::encode(nlohmann::json(journal)); }

RelocationJournal decoded(std::string_view bytes) {
    const nlohmann::json json = RelocationJSON::parse(bytes);
    const std::int64_t version = RelocationJSON::decodeInt64(RelocationJSON::required(json, "version", {}), "version");
    try {
        if (version == 1) return json.get<LegacyRelocationJournal>().migrated();
        if (version == RelocationJournal::currentVersion) return json.get<RelocationJournal>();
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, error.what());
    }
    throw ReviewFailure("A move record was written by a newer Sorvel. Update Sorvel before continuing.");
}

void save(const RelocationJournal& journal, const FileURL& directory) {
    createDirectories(directory, 0700);
    const std::string bytes = encoded(journal);
    writeFileAtomically(directory.appending(journal.id.uuidString() + ".json"), bytes, 0600);
}

std::vector<RelocationJournal> load(const FileURL& directory) {
    struct stat status {};
    if (::stat(directory.path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        throw FileError::reading(directory, errno);
    }
    DirectoryNames listing = listDirectory(directory.path);
    if (!listing.complete()) throw FileError::reading(directory, listing.error);
    std::vector<std::string>& names = listing.names;
    std::erase_if(names, [&](const std::string& name) { return directory.appending(name).pathExtension() != "json"; });
    // The listing's own order is arbitrary; name order keeps equal dates in a repeatable order.
    std::sort(names.begin(), names.end());

    std::vector<RelocationJournal> journals;
    for (const std::string& name : names) {
        auto bytes = FileContents::readIfPresent(directory.appending(name), maximumJournalBytes);
        if (!bytes) continue;  // gone since the listing
        journals.push_back(decoded(*bytes));
    }
    std::stable_sort(journals.begin(), journals.end(), [](const RelocationJournal& a, const RelocationJournal& b) {
        if (!a.createdAt || !b.createdAt) return a.createdAt.has_value() && !b.createdAt.has_value();
        return *a.createdAt > *b.createdAt;
    });
    return journals;
}

bool isSorvelMarker(const FileURL& url) {
    std::vector<std::string> markers(FilePolicy::relocationBackupMarkers.begin(),
                                     FilePolicy::relocationBackupMarkers.end());
    markers.push_back(UnicodeText::lowercased(returnMarker));
    markers.push_back(UnicodeText::lowercased(launcherMarker));
    for (auto piece : PathComponents::of(url.path)) {
        const std::string component = UnicodeText::lowercased(piece);
        for (const std::string& marker : markers)
            if (component.find(marker) != std::string::npos) return true;
    }
    return false;
}

}  // namespace sorvel::Relocation
