// The pieces every section of the settings window is made of: the icon tile, the row heading, the row, the card
// that stacks rows with a line between them, and the upper-case header above a card.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <QtCore/QString>

#include <initializer_list>
#include <string>

namespace sorvel {

class SymbolView;
class Text;

// A symbol centred on a rounded square.
class SettingsIconTile : public Box {
    Q_OBJECT

public:
    SettingsIconTile(const std::string& symbol, DynamicColor foreground, DynamicColor background,
                     QWidget* parent = nullptr);
    void set(const std::string& symbol, DynamicColor foreground, DynamicColor background);
    SymbolView* symbol() const { return symbol_; }

private:
    SymbolView* symbol_;
};

// The title over its wrapping detail.
class SettingsRowHeading : public Box {
    Q_OBJECT

public:
    SettingsRowHeading(const QString& title, const QString& detail, QWidget* parent = nullptr);
    Text* title() const { return title_; }
    Text* detail() const { return detail_; }

private:
    Text* title_;
    Text* detail_;
};

// One row: the tile (when given), the heading taking the width left, the trailing controls at their size.
Box* settingsRow(QWidget* tile, QWidget* heading, std::initializer_list<QWidget*> trailing, bool topAligned = false);

// A card of rows, a divider line above every row but the first shown one, and a hairline along its lower edge.
class SettingsCard : public Box {
    Q_OBJECT

public:
    explicit SettingsCard(QWidget* parent = nullptr);
    // The row with its line; hide the returned widget to leave the row (and its line) out.
    QWidget* addRow(QWidget* row);
    // Shows or hides a row added here, keeping the lines right.
    void setRowShown(QWidget* row, bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateLines();
    std::vector<std::pair<QWidget*, QWidget*>> rows_;  // (group, line)
};

// The header (the title in capitals) over the card, as one column.
Box* settingsSection(const QString& title, QWidget* card);

}  // namespace sorvel
