// Where the user chooses what to search: the Home folder or a folder of their choice, the offer to compare a
// folder already scanned, and why the last search stopped.
#pragma once

#include "SorvelApp/Duplicates/DuplicateDecorations.h"

#include <optional>
#include <string>

namespace sorvel {

class DuplicateChoiceButton;
class DuplicateFloat;
class DuplicatesScreenController;
class SorvelMascotView;
class SorvelPillButton;
class SorvelStatusChip;
class Text;

class DuplicateStartCard : public DuplicateCard {
    Q_OBJECT

public:
    explicit DuplicateStartCard(DuplicatesScreenController& controller, QWidget* parent = nullptr);

    // Redraws from the controller; `wide` picks the mascot's size.
    void refresh(bool wide, bool active);

    SorvelStatusChip* statusChip() const { return chip_; }
    QWidget* scannedRow() const { return scannedRow_; }
    Text* scannedTitle() const { return scannedTitle_; }
    SorvelPillButton* compareButton() const { return compare_; }
    DuplicateChoiceButton* homeChoice() const { return home_; }
    DuplicateChoiceButton* folderChoice() const { return folder_; }
    SorvelMascotView* mascot() const { return mascot_; }

private:
    DuplicatesScreenController& controller_;
    SorvelStatusChip* chip_ = nullptr;
    QWidget* scannedRow_ = nullptr;
    Text* scannedTitle_ = nullptr;
    SorvelPillButton* compare_ = nullptr;
    DuplicateChoiceButton* home_ = nullptr;
    DuplicateChoiceButton* folder_ = nullptr;
    SorvelMascotView* mascot_ = nullptr;
    DuplicateFloat* float_ = nullptr;
};

// The three notes under the choices: one row when they fit, else a column.
class DuplicateNotes : public View {
    Q_OBJECT

public:
    explicit DuplicateNotes(QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool fitsInRow(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double noteWidth(int index) const;
    double lineHeight() const;
};

}  // namespace sorvel
