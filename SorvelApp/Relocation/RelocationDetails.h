// The details of one move record, and the guide to data that other tools keep in their own storage.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace sorvel {

namespace RelocationDetailsText {

std::string driveRowLabel(const RelocationJournal& journal);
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
QWidget* relocationRecordDetails(const RelocationJournal& journal, std::function<void()> showRecords,
                                 std::function<void()> close);
// The guides popover's content; `openURL` opens a guide, `developer` shows the Developer section.
QWidget* relocationStorageHints(std::function<void(const std::string&)> openURL, std::function<void()> developer);

}  // namespace sorvel
