// The details of one move record, and the guide to data that other tools keep in their own storage.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/RelocationEngine/RelocationDrive.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace sorvel {

// The details sheet's content; `showRecords` reveals the move records, `close` ends the sheet.
// `drives` are the connected drives, to name the record's drive format.
QWidget* relocationRecordDetails(const RelocationJournal& journal, const std::vector<RelocationDrive>& drives,
                                 std::function<void()> showRecords, std::function<void()> close);
// The guides popover's content; `openURL` opens a guide, `developer` shows the Developer section.
QWidget* relocationStorageHints(std::function<void(const std::string&)> openURL, std::function<void()> developer);

}  // namespace sorvel
