// The details of one move record, and the guide to data that other tools keep in their own storage.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/RelocationEngine/RelocationDrive.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace sorvel {

namespace RelocationDetailsText {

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

}  // namespace RelocationDetailsText

// The details sheet's content; `showRecords` reveals the move records, `close` ends the sheet.
// `drives` are the connected drives, to name the record's drive format.
QWidget* relocationRecordDetails(const RelocationJournal& journal, const std::vector<RelocationDrive>& drives,
                                 std::function<void()> showRecords, std::function<void()> close);
// The guides popover's content; `openURL` opens a guide, `developer` shows the Developer section.
QWidget* relocationStorageHints(std::function<void(const std::string&)> openURL, std::function<void()> developer);

}  // namespace sorvel
