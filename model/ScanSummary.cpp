#include "ScanSummary.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace sorvel {

namespace FJ = FoundationJson;

ScanSummary::ScanSummary(std::string root, std::string volume, std::uint64_t rootInode, std::string mode,
                         std::vector<std::string> exclusions, std::int64_t unreadable, std::int64_t bytes,
                         SizeTable categories, SizeTable folders)
    : id(Uuid::random()),
      // As Foundation's Date holds it, so that the stored and the reloaded summary are equal.
      date(FJ::roundedToReferenceDate(std::chrono::system_clock::now())),
      root(std::move(root)),
      volume(std::move(volume)),
      rootInode(rootInode),
      mode(std::move(mode)),
      exclusions(std::move(exclusions)),
      unreadable(unreadable),
      bytes(bytes),
      categories(std::move(categories)),
      folders(std::move(folders)) {
    std::stable_sort(this->exclusions.begin(), this->exclusions.end(), [](const std::string& a, const std::string& b) {
        return UnicodeText::canonicalCompare(a, b) < 0;
    });
}

std::string_view ScanSummary::modeName(SizeMode mode) { return mode == SizeMode::logical ? "Logical" : "Allocated"; }

bool ScanSummary::compatible(const ScanSummary& other) const {
    using UnicodeText::canonicallyEqual;
    if (volume.empty()) return false;
    if (!canonicallyEqual(root, other.root)) return false;
    if (!canonicallyEqual(volume, other.volume)) return false;
    if (rootInode != other.rootInode) return false;
    if (!canonicallyEqual(mode, other.mode)) return false;
    // The places skipped, in the one form paths are compared in.
    if (!std::equal(exclusions.begin(), exclusions.end(), other.exclusions.begin(), other.exclusions.end(),
                    [](const std::string& a, const std::string& b) {
                        return PathComponents::normalForm(a) == PathComponents::normalForm(b);
                    }))
        return false;
    return unreadable == 0 && other.unreadable == 0;
}

bool sameEntries(const SizeTable& a, const SizeTable& b) {
    if (a.size() != b.size()) return false;
    return std::all_of(a.begin(), a.end(), [&](const auto& entry) {
        auto found = b.find(entry.first);
        return found != b.end() && found->second == entry.second;
    });
}

bool ScanSummary::operator==(const ScanSummary& other) const {
    return id == other.id && date == other.date && root == other.root && volume == other.volume &&
           rootInode == other.rootInode && mode == other.mode && exclusions == other.exclusions &&
           unreadable == other.unreadable && bytes == other.bytes && sameEntries(categories, other.categories) &&
           sameEntries(folders, other.folders);
}

namespace {

FJ::Json encodeTable(const SizeTable& table) {
    FJ::Json object = FJ::Json::object();
    for (const auto& [key, value] : table) object[key] = value;
    return object;
}

SizeTable decodeTable(const FJ::Json& json, const std::string& path) {
    SizeTable table;
    for (const auto& [key, value] : FJ::requireObject(json, path).items())
        table[key] = FJ::decodeInt64(value, FJ::memberPath(path, key));
    return table;
}

}  // namespace

void to_json(FJ::Json& json, const ScanSummary& summary) {
    json = FJ::Json::object();
    json["id"] = FJ::encodeUuid(summary.id);
    json["date"] = FJ::encodeDate(summary.date);
    json["root"] = summary.root;
    json["volume"] = summary.volume;
    json["rootInode"] = summary.rootInode;
    json["mode"] = summary.mode;
    json["exclusions"] = summary.exclusions;
    json["unreadable"] = summary.unreadable;
    json["bytes"] = summary.bytes;
    json["categories"] = encodeTable(summary.categories);
    json["folders"] = encodeTable(summary.folders);
}

void from_json(const FJ::Json& json, ScanSummary& summary) {
    ScanSummary s;
    s.id = FJ::decodeUuid(FJ::member(json, "id"), "id");
    s.date = FJ::decodeDate(FJ::member(json, "date"), "date");
    s.root = FJ::decodeString(FJ::member(json, "root"), "root");
    s.volume = FJ::decodeString(FJ::member(json, "volume"), "volume");
    s.rootInode = FJ::decodeUInt64(FJ::member(json, "rootInode"), "rootInode");
    s.mode = FJ::decodeString(FJ::member(json, "mode"), "mode");
    const FJ::Json& exclusions = FJ::requireArray(FJ::member(json, "exclusions"), "exclusions");
    for (std::size_t i = 0; i < exclusions.size(); ++i)
        s.exclusions.push_back(FJ::decodeString(exclusions[i], FJ::elementPath("exclusions", i)));
    s.unreadable = FJ::decodeInt64(FJ::member(json, "unreadable"), "unreadable");
    s.bytes = FJ::decodeInt64(FJ::member(json, "bytes"), "bytes");
    s.categories = decodeTable(FJ::member(json, "categories"), "categories");
    s.folders = decodeTable(FJ::member(json, "folders"), "folders");
    summary = std::move(s);
}

}  // namespace sorvel
