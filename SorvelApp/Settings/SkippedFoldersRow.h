// The skipped-folders row: its heading, "No folders skipped." or one chip per folder (the path with the home
// folder as "~", and a button that stops skipping it), and "Add folder…". The chips are kept and reused as the
// list changes.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <string>
#include <vector>

class QAbstractButton;

namespace sorvel {

class PlainButton;
class SettingsController;
class SorvelPillButton;
class Text;

class SkippedFolderChip : public Box {
    Q_OBJECT

public:
    explicit SkippedFolderChip(QWidget* parent = nullptr);
    void show(const std::string& entry, const std::string& home);
    const std::string& entry() const { return entry_; }
    Text* label() const { return label_; }
    QAbstractButton* removeButton() const { return remove_; }

signals:
    void removeRequested(const std::string& entry);

private:
    std::string entry_;
    Text* label_;
    QAbstractButton* remove_;
};

class SkippedFoldersRow : public Box {
    Q_OBJECT

public:
    SkippedFoldersRow(SettingsController& controller, std::string home, QWidget* parent = nullptr);

    Text* emptyText() const { return empty_; }
    SorvelPillButton* addButton() const { return add_; }
    // The chips shown now, in list order.
    std::vector<SkippedFolderChip*> chips() const;

private:
    void render(const std::vector<std::string>& list);

    SettingsController& controller_;
    std::string home_;
    Text* empty_;
    QWidget* chipArea_;
    std::vector<SkippedFolderChip*> pool_;
    SorvelPillButton* add_;
};

}  // namespace sorvel
