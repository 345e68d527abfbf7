#include "HistoryArchive.h"

#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

namespace sorvel::HistoryArchive {

namespace FJ = FoundationJson;

std::optional<Document> read(const FileURL& folder, std::string_view fileName, std::string_view listKey) {
    std::optional<std::string> text = FileContents::readIfPresent(folder.appending(fileName));
    if (!text) return std::nullopt;
    const FJ::Json json = FJ::decode(*text);
    Document document;
    document.version = FJ::decodeInt64(FJ::member(json, "version"), "version");
    const std::string key(listKey);
    document.list = FJ::requireArray(FJ::member(json, listKey), key);
    return document;
}

void write(const FileURL& folder, std::string_view fileName, std::string_view listKey, FJ::Json list) {
    createDirectories(folder);
    FJ::Json archive = FJ::Json::object();
    archive["version"] = currentVersion;
    archive[std::string(listKey)] = std::move(list);
    // The archives hold the user's paths: readable by the owner alone.
    writeFileAtomically(folder.appending(fileName), FJ::encode(archive), 0600);
}

void checkVersion(const Document& document) {
    if (document.version != currentVersion) throw FileError::readCorruptFile();
}

}  // namespace sorvel::HistoryArchive
