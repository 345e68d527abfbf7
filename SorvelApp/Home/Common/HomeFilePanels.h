// The Home screen's file panels: where to save a scan report, and which folders the next Full scan adds.
#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <vector>

class QWidget;

namespace sorvel::HomeFilePanels {

// "Save Sorvel scan report", proposing "Sorvel scan report.json", JSON files only; none when cancelled.
std::optional<FileURL> chooseReportFile(QWidget* parent);

// Folders only, several at once, confirmed with "Add to full scan"; empty when cancelled.
std::vector<FileURL> chooseFolders(QWidget* parent);

}  // namespace sorvel::HomeFilePanels
