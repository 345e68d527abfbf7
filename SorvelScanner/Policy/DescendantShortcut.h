// The cheap per-entry check for the entries below one reviewed root that safely allows it.
#pragma once

#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace sorvel {

class DescendantShortcut {
public:
    // The shortcut for `root` under `policy`, or nothing: only offered caches, developer output that allows
    // links and the inside of the bundle being uninstalled qualify, and only when no protected, excluded,
    // kept or personal place lies at or inside the root.
    static std::optional<DescendantShortcut> make(const FilePolicy& policy, const FileURL& root);

    // Names that hint at data that must never go without the full rules.
    bool needsFullValidation(std::string_view name) const;
    // Throws ReviewFailure when the entry may not go. `url` is called only for a full validation.
    void check(std::string_view name, const FileIdentity& identity, const std::function<FileURL()>& url) const;
    // `check` for an entry whose name needs no full validation.
    void checkIdentity(const FileIdentity& identity) const;

    const FilePolicy& policy() const { return policy_; }
    bool generatedOutput() const { return generatedOutput_; }
    bool appResources() const { return appResources_; }
    uint32_t prohibitedFlags() const { return prohibitedFlags_; }

private:
    DescendantShortcut(FilePolicy policy, bool generatedOutput, bool appResources);

    FilePolicy policy_;
    bool generatedOutput_;
    bool appResources_;
    uint32_t prohibitedFlags_;
};

namespace DescendantShortcutProbe {
bool applies(const FileURL& root, const FilePolicy& policy);
}

}  // namespace sorvel
