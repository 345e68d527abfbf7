#include "SorvelApp/Controllers/ScanExclusions.h"

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <filesystem>

namespace sorvel::ScanExclusions {

std::vector<std::string> read(const UserDefaults& defaults) {
    std::vector<std::string> list;
    const auto value = defaults.object(key);
    const auto* array = value ? value->arrayValue() : nullptr;
    if (array == nullptr) return list;
    for (const auto& element : *array) {
        if (const auto* text = element.stringValue()) list.push_back(*text);
    }
    return list;
}

void write(UserDefaults& defaults, const std::vector<std::string>& list) {
    PropertyListValue::Array array;
    array.reserve(list.size());
    for (const auto& entry : list) array.emplace_back(entry);
    defaults.set(key, PropertyListValue(std::move(array)));
}

std::string storedPath(const std::string& chosen) {
    std::error_code error;
    const auto real = std::filesystem::canonical(chosen, error);
    return error ? chosen : real.string();
}

namespace {

// Entries are compared in the one form every scan and check compares them in.
bool samePlace(const std::string& a, const std::string& b) {
    return NormalizedPath::normalize(a) == NormalizedPath::normalize(b);
}

}  // namespace

std::optional<std::vector<std::string>> adding(const std::vector<std::string>& list, const std::string& path) {
    const bool listed =
        std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return samePlace(entry, path); });
    if (listed) return std::nullopt;
    auto longer = list;
    longer.push_back(path);
    return longer;
}

std::vector<std::string> removing(const std::vector<std::string>& list, const std::string& entry) {
    std::vector<std::string> shorter;
    std::copy_if(list.begin(), list.end(), std::back_inserter(shorter),
                 [&](const std::string& other) { return !samePlace(other, entry); });
    return shorter;
}

}  // namespace sorvel::ScanExclusions
