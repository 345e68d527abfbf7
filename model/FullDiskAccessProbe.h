// Tells from error numbers whether the privacy-guarded places of the user's library can be read.
#pragma once

#include <functional>
#include <vector>

#include "model/FullDiskAccessStatus.h"
#include "platform/FileURL.h"

namespace sorvel::FullDiskAccessProbe {

enum class Outcome { readable, denied, inconclusive };

// Library/Application Support/com.apple.TCC/TCC.db, Library/Safari, Library/Mail, Library/Messages.
std::vector<FileURL> candidates(const FileURL& home);
// Opens without following links and reads one directory entry; never throws, closes all it opens.
Outcome check(const FileURL& url);
// EPERM is denied; every other error number learns nothing.
Outcome outcome(int errorNumber);
// The first readable candidate grants, the first denied one refuses; later ones are not checked.
FullDiskAccessStatus status(const std::vector<FileURL>& candidates,
                            const std::function<Outcome(const FileURL&)>& check);
// status(candidates(homeDirectory()), check).
FullDiskAccessStatus current();

}  // namespace sorvel::FullDiskAccessProbe
