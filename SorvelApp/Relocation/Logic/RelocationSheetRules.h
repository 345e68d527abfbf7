// The texts of the move confirmation sheet and of the task sheet that follows a move or move back, worked out
// from plain values.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationTask.h"
#include "SorvelApp/Relocation/Logic/RelocationRecordRules.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct RelocationConfirmItem {
    std::string id;  // the item's path
    std::string name;
    RelocationKind kind = RelocationKind::folder;
    std::int64_t bytes = 0;
    std::vector<std::string> warnings;
};

struct RelocationConfirmDrive {
    std::string name = "the drive";
    std::int64_t available = 0;
    std::int64_t total = 0;
};

namespace RelocationConfirmRules {

struct Step {
    std::string title;
    std::string detail;
};

struct Texts {
    std::string subject;
    std::string title;
    std::string detail;
    bool showsList = false;
    double listHeight = 0;  // the most the list grows to
    std::string gain;  // "+" and the sum
    std::string gainCaption;
    std::string driveAfterLabel;
    std::string freeAfter;
    double usedFraction = 0;
    std::array<Step, 3> steps;
    std::string unplugged;
    std::string acknowledgement;
    std::string moveTitle;
};

Texts texts(const std::vector<RelocationConfirmItem>& items, const RelocationConfirmDrive& drive);
std::string moveHelp(bool acknowledged);

}  // namespace RelocationConfirmRules

namespace RelocationTaskRules {

enum class View { running, nothingMoved, backOnMac, freed, busy, checkOne, checkList };

struct Heading {
    View view = View::running;
    std::string title;
    std::string detail;
};

std::string eyebrowTitle(const RelocationTask& task);
// Whether a person may close the sheet other than through its buttons (Escape, the window manager's close): not
// while the task runs, frees the originals or undoes the move.
bool dismissable(const RelocationTask& task);
std::string currentName(const RelocationTask& task);
// Which view the sheet shows and, for the running, busy, nothing-moved and back-on-this-Mac views, its title and
// detail.
Heading heading(const RelocationTask& task);

struct Progress {
    std::string headline;
    std::string detail;
    std::optional<double> fraction;  // none: indeterminate, also once every byte of a running step is counted
    std::string accessibleValue;
};
Progress progress(const RelocationTask& task);
std::array<std::string, 2> stopButton(const RelocationTask& task);  // title, help

// A row of the nothing-moved view or of the check list.
struct OutcomeRow {
    enum class Marker { problem, stopped, moved } marker = Marker::stopped;
    std::string title;
    std::string detail;
    int number = 0;  // moved rows: the position among all outcomes, from 1
    std::optional<RelocationMovedItem> item;
};
std::vector<OutcomeRow> outcomeRows(const RelocationTask& task, bool checking);
bool showsFixHint(const RelocationTask& task);

std::string homeFolderName(const RelocationMovedItem& item);
std::string openHelp(const RelocationMovedItem& item);
std::string openAccessibleName(const RelocationMovedItem& item, bool opened);

struct CheckOne {
    std::string title;
    std::string copied;
    std::string openTitle;
    std::string openDetail;
    std::string freeTitle;
    std::string freeButton;
    std::string freeHelp;
    std::string footnote;
};
CheckOne checkOne(const RelocationMovedItem& item, bool opened);

struct CheckList {
    std::string title;
    std::string freeButton;
    std::string freeHelp;
};
CheckList checkList(const RelocationTask& task);

// Why the originals can't be freed yet, for the given moved items; none when nothing stands in the way.
std::optional<std::string> cannotFreeNotice(const RelocationTask& task, const std::vector<RelocationMovedItem>& items,
                                            const std::set<Uuid>& ready);
bool freeEnabled(const RelocationTask& task, const std::set<Uuid>& ready, bool busy);

// The confirmation before the originals of the moved items are freed.
struct FreeConfirmation {
    RelocationRecordRules::Dialog dialog;
    std::vector<std::pair<std::string, std::string>> items;  // name, path of its source
};
FreeConfirmation freeConfirmation(const RelocationTask& task);

std::array<std::string, 2> freedTexts(const RelocationTask& task);  // title, detail

}  // namespace RelocationTaskRules

}  // namespace sorvel
