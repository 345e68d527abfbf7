// One location discovery hands to the measuring, with its category, owners, processes and evidence.
#pragma once

#include "JunkCategory.h"
#include "platform/FileURL.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

namespace sorvel {

class JunkScanTarget {
public:
    JunkScanTarget(FileURL url, JunkCategory category, std::string owner, std::set<std::string> ownerBundleIDs,
                   std::set<std::string> processes, std::string evidence, std::optional<std::string> guidance,
                   bool cacheDomain)
        : url_(std::move(url)),
          category_(category),
          owner_(std::move(owner)),
          ownerBundleIDs_(std::move(ownerBundleIDs)),
          processes_(std::move(processes)),
          evidence_(std::move(evidence)),
          guidance_(std::move(guidance)),
          cacheDomain_(cacheDomain) {}

    const FileURL& url() const { return url_; }
    JunkCategory category() const { return category_; }
    const std::string& owner() const { return owner_; }
    const std::set<std::string>& ownerBundleIDs() const { return ownerBundleIDs_; }
    const std::set<std::string>& processes() const { return processes_; }
    const std::string& evidence() const { return evidence_; }
    const std::optional<std::string>& guidance() const { return guidance_; }
    bool cacheDomain() const { return cacheDomain_; }

    bool developerLocation = false;
    bool atomic = false;  // measured and offered as one candidate for the whole folder

    // The same target pointing at another location; every other field is kept.
    JunkScanTarget repointed(FileURL to) const {
        JunkScanTarget copy = *this;
        copy.url_ = std::move(to);
        return copy;
    }

private:
    FileURL url_;
    JunkCategory category_;
    std::string owner_;
    std::set<std::string> ownerBundleIDs_;
    std::set<std::string> processes_;
    std::string evidence_;
    std::optional<std::string> guidance_;
    bool cacheDomain_;
};

}  // namespace sorvel
