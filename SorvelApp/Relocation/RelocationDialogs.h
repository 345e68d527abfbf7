// Shows a relocation confirmation as a dialog sheet: on the window the user works in, or, while the task sheet
// is up, on the task sheet itself so that it is never dropped behind it.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationRecordRules.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace sorvel {

// `items` lists the files concerned (name, path); `confirmed` runs once after a confirmed sheet has ended. False
// when nothing could be shown.
using RelocationDialogPresenter = std::function<bool(const RelocationRecordRules::Dialog& dialog,
                                                     const std::vector<std::pair<std::string, std::string>>& items,
                                                     QWidget* over, std::function<void()> confirmed)>;

bool presentRelocationDialog(const RelocationRecordRules::Dialog& dialog,
                             const std::vector<std::pair<std::string, std::string>>& items, QWidget* over,
                             std::function<void()> confirmed);

}  // namespace sorvel
