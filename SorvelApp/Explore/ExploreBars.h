// The Files screen's rows above its content: the mode picker with the search field, the size, colour and sort
// pickers, and the notice about folders it could not read. Built once; the screen keeps the parts it updates and
// answers their signals through the callbacks, which run in the context object's lifetime only.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreScreenRules.h"

#include <QtCore/QString>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QObject;
class QWidget;

namespace sorvel {

class Box;
class SegmentedPicker;
class Text;

struct ExploreModeRow {
    Box* row;
    SegmentedPicker* picker;
    Box* searchCapsule;
    QLineEdit* search;
    QAbstractButton* clearSearch;
};

struct ExploreModeRowActions {
    std::function<void(ExploreMode)> pickMode;
    std::function<void(const QString&)> queryChanged;
    std::function<void()> clearQuery;
};

ExploreModeRow makeExploreModeRow(ExploreMode selected, QObject* context, ExploreModeRowActions actions);

struct ExploreToolbar {
    Box* row;
    QComboBox* sizePicker;
    QWidget* colorByGroup;
    QComboBox* colorBy;
    QWidget* sortGroup;
    QComboBox* sortPicker;
    Text* note;
};

struct ExploreToolbarActions {
    // The index picked: 0 size on disk, 1 file size.
    std::function<void(int)> pickSizeMode;
    std::function<void(bool)> pickColorByKind;
    // The index into OutlineSortKeys::allCases.
    std::function<void(int)> pickSortKey;
};

ExploreToolbar makeExploreToolbar(bool colorByKind, QObject* context, ExploreToolbarActions actions);

struct UnreadableFoldersNotice {
    Box* notice;
    Text* text;
    QAbstractButton* allowAccess;
};

UnreadableFoldersNotice makeUnreadableFoldersNotice(QObject* context, std::function<void()> allowAccess);

}  // namespace sorvel
