// The file form the scan and cleanup histories share: {"version":1,"<list>":[...]}, cut to a limit.
#pragma once

#include "platform/DecodingError.h"
#include "platform/FileURL.h"
#include "platform/FoundationJson.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvel::HistoryArchive {

inline constexpr std::int64_t currentVersion = 1;

struct Document {
    std::int64_t version = 0;
    FoundationJson::Json list;  // an array
};

// The archive folder/fileName with its version and list checked for type; nothing when there is no file.
// Throws FileError when it cannot be read, DecodingError when it is malformed.
std::optional<Document> read(const FileURL& folder, std::string_view fileName, std::string_view listKey);
// Creates the folder and its parents, then replaces folder/fileName atomically, readable by the owner only.
// Throws FileError or EncodingError; the previous archive then stays as it was.
void write(const FileURL& folder, std::string_view fileName, std::string_view listKey, FoundationJson::Json list);
// Throws Foundation's fileReadCorruptFile for any version but the current one.
void checkVersion(const Document& document);

// The stored records, every one decoded before the version is checked, then the first `limit` kept.
template <class T>
std::vector<T> load(const FileURL& folder, std::string_view fileName, std::string_view listKey, std::size_t limit) {
    std::optional<Document> document = read(folder, fileName, listKey);
    if (!document) return {};
    std::vector<T> records;
    records.reserve(document->list.size());
    for (std::size_t i = 0; i < document->list.size(); ++i) {
        try {
            records.push_back(document->list[i].template get<T>());
        } catch (const DecodingError& error) {
            throw error.nestedIn(FoundationJson::elementPath(std::string(listKey), i));
        }
    }
    checkVersion(*document);
    if (records.size() > limit) records.resize(limit);
    return records;
}

// Writes the first `limit` records.
template <class T>
void save(const std::vector<T>& records, const FileURL& folder, std::string_view fileName, std::string_view listKey,
          std::size_t limit) {
    FoundationJson::Json list = FoundationJson::Json::array();
    const std::size_t count = std::min(records.size(), limit);
    for (std::size_t i = 0; i < count; ++i) list.push_back(FoundationJson::Json(records[i]));
    write(folder, fileName, listKey, std::move(list));
}

}  // namespace sorvel::HistoryArchive
