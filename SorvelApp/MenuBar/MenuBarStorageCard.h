// The panel's storage card: the volume's title and state chip, the free figure, usage bar and legend (or the
// unavailable note), the two scan buttons, the last scan's line and the promise that nothing is cleaned here.
#pragma once

#include "SorvelApp/MenuBar/Logic/MenuBarPresenter.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class MenuBarButton;
class SorvelProgressBar;
class SorvelStatusChip;
class Text;

class MenuBarStorageCard : public Box {
    Q_OBJECT

public:
    explicit MenuBarStorageCard(QWidget* parent = nullptr);

    void show(const MenuBarPresenter::StorageCard& card, const QString& lastScan, bool scanning, bool scanDisabled);

    MenuBarButton* reviewButton() const { return review_; }
    MenuBarButton* scanButton() const { return scan_; }
    Text* freeText() const { return free_; }
    Text* titleText() const { return title_; }
    Text* lastScanText() const { return lastScan_; }
    SorvelStatusChip* chip() const { return chip_; }

private:
    Text* title_;
    SorvelStatusChip* chip_;
    QWidget* figures_;
    Text* free_;
    Text* total_;
    SorvelProgressBar* bar_;
    QWidget* legend_;
    Text* used_;
    Text* available_;
    Text* unavailable_;
    MenuBarButton* review_;
    MenuBarButton* scan_;
    Text* lastScan_;
};

// The chip's look for a raised (amber) or calm (green) state.
void showChip(SorvelStatusChip* chip, const MenuBarPresenter::Chip& state);

}  // namespace sorvel
