// Shows the Full Disk Access status: a label with a symbol on a tinted capsule, or a compact status chip
// that reads out the long text.
#pragma once

#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/Toolkit/Box.h"
#include "model/FullDiskAccessStatus.h"

#include <string>

namespace sorvel {

class SymbolView;
class Text;

class SorvelFullDiskAccessStatusLabel : public Box {
    Q_OBJECT

public:
    SorvelFullDiskAccessStatusLabel(FullDiskAccessStatus status, bool chip, QWidget* parent = nullptr);

    // What each status shows.
    static QString text(FullDiskAccessStatus status);
    static std::string symbol(FullDiskAccessStatus status);
    static DynamicColor textColor(FullDiskAccessStatus status);
    static DynamicColor fillColor(FullDiskAccessStatus status);
    static QString chipText(FullDiskAccessStatus status);
    static SorvelStatusChip::Tone chipTone(FullDiskAccessStatus status);
    static std::string chipSymbol(FullDiskAccessStatus status);

    FullDiskAccessStatus status() const { return status_; }
    bool isChip() const { return chip_ != nullptr; }
    // Label parts (null for the chip) and the chip (null for the label).
    Text* label() const { return text_; }
    SymbolView* labelSymbol() const { return symbol_; }
    SorvelStatusChip* chip() const { return chip_; }

private:
    FullDiskAccessStatus status_;
    Text* text_ = nullptr;
    SymbolView* symbol_ = nullptr;
    SorvelStatusChip* chip_ = nullptr;
};

}  // namespace sorvel
