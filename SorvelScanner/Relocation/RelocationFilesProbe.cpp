#include "RelocationFilesProbe.h"

#include "RelocationFiles.h"
#include "model/FileIdentity.h"
#include "platform/UnicodeText.h"

#include <unordered_map>

namespace sorvel::RelocationFilesProbe {

RelocationInventory inventory(const FileURL& url) {
    RelocationInventory result;
    RelocationFiles::DeviceGuard device;
    FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        RelocationFiles::walk(parent, name, "", {}, device, {}, result, false);
    });
    return result;
}

bool same(const RelocationInventory& a, const RelocationInventory& b) {
    if (a.size() != b.size()) return false;
    // A path of `b` missing from `a` may be there in another composition: it takes a path of `a` that `b` lacks,
    // each at most once, so the paths still pair off one to one.
    std::unordered_map<std::string, std::vector<const RelocationInventory::value_type*>> unpaired;
    bool indexed = false;
    for (const auto& [path, entry] : b) {
        const RelocationInventory::value_type* match = nullptr;
        if (auto exact = a.find(path); exact != a.end()) {
            match = &*exact;
        } else {
            if (!indexed) {
                for (const auto& candidate : a)
                    if (!b.contains(candidate.first)) unpaired[UnicodeText::nfc(candidate.first)].push_back(&candidate);
                indexed = true;
            }
            auto found = unpaired.find(UnicodeText::nfc(path));
            if (found == unpaired.end() || found->second.empty()) return false;
            match = found->second.back();
            found->second.pop_back();
        }
        if (!entry.unchanged(match->second)) return false;
    }
    return true;
}

}  // namespace sorvel::RelocationFilesProbe
