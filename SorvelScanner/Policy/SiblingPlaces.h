// The files of one folder checked one after another: those with plain names share the folder's place, so its path
// is read once for all of them.
#pragma once

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/FileURL.h"
#include "model/FileIdentity.h"

#include <optional>
#include <string>

namespace sorvel {

// Holds for one policy left unchanged between calls; `forget` after the policy changed.
class SiblingPlaces {
public:
    // What `policy.validate(url, identity)` does, throwing the same refusal.
    void validate(const FilePolicy& policy, const FileURL& url, const FileIdentity& identity);
    void forget();

private:
    std::string folder_;  // the folder of the last file seen
    bool sharedKnown_ = false;
    bool shared_ = false;
    std::optional<FilePolicy::Place> place_;
};

}  // namespace sorvel
