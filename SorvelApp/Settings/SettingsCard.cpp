/*
 * Builds the rows, cards and titled sections of the settings window. addRow wraps a row and its
 * divider in one group and records the pair in rows_; updateLines then walks the pairs in order to
 * decide which dividers show. Later showing and hiding goes through setRowShown with the group
 * that addRow returned, so that the dividers are worked out again.
 */
#include "SorvelApp/Settings/SettingsCard.h"

#include "SorvelApp/Settings/SettingsRow.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace sorvel {

SettingsIconTile::SettingsIconTile(const std::string& symbol, DynamicColor foreground, DynamicColor fill,
                                   QWidget* parent)
    : Box(Axis::overlay, Qt::AlignCenter, 0, parent) {
    symbol_ = new SymbolView(symbol, 15, foreground, FontWeight::semibold);
    add(symbol_);
    background(fill, Shape::rounded(10));
    setFixedSize(34, 34);
    // The tile is hidden from assistive technology, which leaves the heading to name the row.
    Accessibility::setHidden(this);
}

void SettingsIconTile::set(const std::string& symbol, DynamicColor foreground, DynamicColor fill) {
    symbol_->setName(symbol);
    symbol_->setColor(foreground);
    background(fill, Shape::rounded(10));
}

SettingsRowHeading::SettingsRowHeading(const QString& title, const QString& detail, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 2, parent) {
    title_ = new Text(title, {.size = 13, .weight = FontWeight::semibold, .wraps = true});
    detail_ = new Text(detail, {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    add(title_);
    add(detail_);
}

Box* settingsRow(QWidget* tile, QWidget* heading, std::initializer_list<QWidget*> trailing, bool topAligned) {
    return new SettingsRow(tile, heading, trailing, topAligned);
}

SettingsCard::SettingsCard(QWidget* parent) : Box(Axis::vertical, Qt::AlignLeft, 0, parent) {
    // Room for the line along the lower edge.
    padding(Edges{0, 0, 1, 0});
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorScheme();
    // The face stops one point short of the bottom, leaving room for the copy shifted down. It has
    // to be painted after that copy, to cover all but the edge.
    const QPainterPath face = Shape::rounded(18).path(QRectF(rect()).adjusted(0, 0, 0, -1));
    // The card's shape one point lower, showing only below the card: a hairline along its lower edge.
    painter.fillPath(face.translated(0, 1), SorvelPalette::line.resolve(scheme));
    painter.fillPath(face, SorvelPalette::card.resolve(scheme));
}

QWidget* SettingsCard::addRow(QWidget* row) {
    auto* group = new Box(Axis::vertical, Qt::AlignLeft, 0);
    QWidget* line = sorvelDivider(SorvelPalette::divider);
    group->add(fillWidth(line));
    group->add(fillWidth(row));
    add(fillWidth(group));
    rows_.emplace_back(group, line);
    updateLines();
    return group;
}

// Expects the group from addRow. Given the inner row instead, the group would still count as shown
// and keep its divider.
void SettingsCard::setRowShown(QWidget* row, bool shown) {
    row->setVisible(shown);
    updateLines();
}

void SettingsCard::updateLines() {
    bool first = true;
    for (auto& [group, line] : rows_) {
        // isHidden reports an explicit hide, so this also works before the window is on screen,
        // when isVisible is still false. With the first of three rows hidden, the second has no
        // line and the third has one.
        if (group->isHidden()) continue;
        line->setVisible(!first);
        first = false;
    }
}

Box* settingsSection(const QString& title, QWidget* card) {
    auto* header = new Text(title.toUpper(),
                            {.size = 11, .weight = FontWeight::bold, .tracking = 1, .color = SorvelPalette::inkMuted});
    Accessibility::setRole(header, QAccessible::Heading);
    auto* column = new Box(Box::Axis::vertical, Qt::AlignLeft, 8);
    column->add(padded(header, Edges{0, 4, 0, 4}));
    column->add(fillWidth(card));
    // Built from the title as given, not from its capitals: "section-About Sorvel".
    column->setObjectName(QStringLiteral("section-") + title);
    return column;
}

}  // namespace sorvel
