// The pieces sheets are built from: the sheet frame (a fixed-width column on the card surface), the
// inset panel that groups lines inside it, and the sheet's title with an optional explanation.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <initializer_list>
#include <optional>

namespace sorvel {

class Text;

class SorvelSheet : public Box {
    Q_OBJECT

public:
    // Content gets width − 56 points.
    SorvelSheet(double width, std::initializer_list<StackChild> content, QWidget* parent = nullptr);
    double sheetWidth() const { return width_; }

private:
    double width_;
};

class SorvelSheetPanel : public Box {
    Q_OBJECT

public:
    explicit SorvelSheetPanel(std::initializer_list<StackChild> content, QWidget* parent = nullptr);
};

class SorvelSheetTitle : public Box {
    Q_OBJECT

public:
    SorvelSheetTitle(const QString& title, const std::optional<QString>& detail = std::nullopt,
                     QWidget* parent = nullptr);
    Text* title() const { return title_; }
    Text* detail() const { return detail_; }

private:
    Text* title_;
    Text* detail_ = nullptr;
};

}  // namespace sorvel
