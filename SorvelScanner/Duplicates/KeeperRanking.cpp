#include "SorvelScanner/Duplicates/KeeperRanking.h"

#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace sorvel::DuplicateFinder {

namespace {

// The copy-name pattern "(^copy of |[ _-]copy( [0-9]+)?$| \([0-9]+\)$|[ _-](dup|duplicate)[0-9]*$)",
// searched in a lower-cased name, matched by hand: the same matches without a regular-expression engine.
bool matchesCopyPattern(std::string_view name) {
    const auto trailingDigits = [](std::string_view text) {
        std::size_t count = 0;
        while (count < text.size() && text[text.size() - 1 - count] >= '0' && text[text.size() - 1 - count] <= '9')
            ++count;
        return count;
    };
    const auto endsWithSeparatedWord = [](std::string_view text, std::string_view word) {
        if (text.size() <= word.size() || !text.ends_with(word)) return false;
        const char before = text[text.size() - word.size() - 1];
        return before == ' ' || before == '_' || before == '-';
    };
    if (name.starts_with("copy of ")) return true;
    if (name.ends_with(")")) {
        const std::string_view inner = name.substr(0, name.size() - 1);
        const std::size_t digits = trailingDigits(inner);
        if (digits > 0 && inner.size() >= digits + 2 && inner.substr(inner.size() - digits - 2, 2) == " (") return true;
    }
    if (endsWithSeparatedWord(name, "copy")) return true;
    if (const std::size_t digits = trailingDigits(name);
        digits > 0 && name.size() > digits && name[name.size() - digits - 1] == ' ') {
        if (endsWithSeparatedWord(name.substr(0, name.size() - digits - 1), "copy")) return true;
    }
    const std::string_view withoutDigits = name.substr(0, name.size() - trailingDigits(name));
    return endsWithSeparatedWord(withoutDigits, "dup") || endsWithSeparatedWord(withoutDigits, "duplicate");
}

std::vector<std::string> lowercasedComponents(const std::string& path) {
    std::vector<std::string> components;
    for (auto component : PathComponents::of(path)) {
        if (component != "/") components.push_back(UnicodeText::lowercased(UnicodeText::decodedForDisplay(component)));
    }
    return components;
}

bool isTrashDirectoryName(const std::string& lowercased) {
    if (lowercased == ".trash" || lowercased == ".trashes") return true;
    // A volume's freedesktop Trash: ".Trash-<uid>".
    constexpr std::string_view prefix = ".trash-";
    if (lowercased.size() <= prefix.size() || lowercased.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(lowercased.begin() + long(prefix.size()), lowercased.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Inside a Trash: a Trash folder name anywhere in the path, the freedesktop home Trash
// (".local/share/Trash" or $XDG_DATA_HOME/Trash).
bool isInTrash(const std::string& path, const std::vector<std::string>& components) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (isTrashDirectoryName(components[i])) return true;
        if (i >= 2 && components[i] == "trash" && components[i - 1] == "share" && components[i - 2] == ".local") {
            return true;
        }
    }
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
        std::string trash(dataHome);
        while (trash.size() > 1 && trash.back() == '/') trash.pop_back();
        trash += "/Trash";
        if (UnicodeText::nfc(path).starts_with(UnicodeText::nfc(trash + "/"))) return true;
    }
    return false;
}

std::optional<StatxTime> creationDate(const FileURL& url) {
    try {
        return VerifiedFile::statusAt(url).born;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::size_t characterCount(std::string_view text) {
    const std::string composed = UnicodeText::nfc(UnicodeText::decodedForDisplay(text));
    return std::size_t(std::count_if(composed.begin(), composed.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

bool textBefore(const std::string& a, const std::string& b) {
    const int order = UnicodeText::canonicalCompare(a, b);
    return order != 0 ? order < 0 : a < b;
}

std::vector<DuplicateFile> rankedWithCreation(std::vector<DuplicateFile> files,
                                              const std::vector<std::optional<StatxTime>>& created) {
    struct Keyed {
        int penalty;
        std::optional<StatxTime> created;
        std::size_t length;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        keys.push_back(Keyed{keepingPenalty(files[i].url), created[i], characterCount(files[i].url.path), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [&files](const Keyed& a, const Keyed& b) {
        if (a.penalty != b.penalty) return a.penalty < b.penalty;
        if (a.created.has_value() != b.created.has_value()) return a.created.has_value();
        if (a.created && *a.created != *b.created) {
            return a.created->seconds != b.created->seconds ? a.created->seconds < b.created->seconds
                                                            : a.created->nanoseconds < b.created->nanoseconds;
        }
        if (a.length != b.length) return a.length < b.length;
        return textBefore(files[a.index].url.path, files[b.index].url.path);
    });
    std::vector<DuplicateFile> ranked;
    ranked.reserve(files.size());
    for (const auto& key : keys) ranked.push_back(std::move(files[key.index]));
    return ranked;
}

bool hasCopyName(const FileURL& url) {
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return matchesCopyPattern(UnicodeText::lowercased(UnicodeText::decodedForDisplay(name)));
}

int keepingPenalty(const FileURL& url) {
    const auto components = lowercasedComponents(url.path);
    int penalty = 0;
    if (isInTrash(url.path, components)) penalty += 8;
    if (hasCopyName(url)) penalty += 4;
    if (std::find(components.begin(), components.end(), "downloads") != components.end()) penalty += 2;
    return penalty;
}

std::vector<DuplicateFile> rankedForKeeping(std::vector<DuplicateFile> files) {
    std::vector<std::optional<StatxTime>> created;
    created.reserve(files.size());
    for (const DuplicateFile& file : files) created.push_back(creationDate(file.url));
    return rankedWithCreation(std::move(files), created);
}

}  // namespace sorvel::DuplicateFinder
