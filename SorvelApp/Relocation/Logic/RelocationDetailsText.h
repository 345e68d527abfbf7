// The words of a move record's details and of the guide to data that other tools keep in their own storage.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/RelocationEngine/RelocationDrive.h"

#include <string>
#include <vector>

namespace sorvel::RelocationDetailsText {

// Names the drive's real format when it is connected (the journal records ext4, xfs and btrfs as APFS).
std::string driveRowLabel(const RelocationJournal& journal, const std::vector<RelocationDrive>& drives);
// The step the move reached, in the words the sheets and the moved-items list use for it.
std::string stepWords(const RelocationJournal& journal);
std::string stepLine(const RelocationJournal& journal);
bool showsKeptOriginal(const RelocationJournal& journal);

struct StorageHint {
    std::string title;
    std::string text;
    std::string guide;  // the tool's own documentation; empty: none
};
const std::vector<StorageHint>& storageHints();

}  // namespace sorvel::RelocationDetailsText
