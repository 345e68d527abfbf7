/*
 * Paints the process rows itself and works out from the pointer's position which row and cell it
 * is over, with no child widget per row. rowHeight, nameRect and columns are the shared geometry:
 * painting, clicks, cursor and tooltips all go through them, so what is drawn and what responds
 * stay aligned. Rows come in through setRows as finished texts, and a click on an inspectable name
 * hands its process ID to the inspect callback.
 */
#include "SorvelApp/Vitals/ActivityProcessTable.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QToolTip>

#include <cmath>

namespace sorvel {

namespace {

const QString cpuTip = QStringLiteral("Unavailable until two accessible samples have been collected");
const QString nameTip = QStringLiteral("Inspect application storage");

// The application cell's width and the left edges of the three fixed cells.
struct Columns {
    double application;
    double cpu;
    double memory;
    double status;
};

// The application cell takes what the fixed cells and their three gaps leave over. In a narrower
// widget it stops at zero and the fixed cells run past the right edge.
Columns columns(double width) {
    using Table = ActivityProcessTable;
    const double fixed = Table::cpuWidth + Table::memoryWidth + Table::statusWidth + 3 * Table::cellSpacing;
    const double application = std::max(0.0, width - fixed);
    const double cpu = application + Table::cellSpacing;
    const double memory = cpu + Table::cpuWidth + Table::cellSpacing;
    return {application, cpu, memory, memory + Table::memoryWidth + Table::cellSpacing};
}

}  // namespace

ActivityProcessTable::ActivityProcessTable(std::function<void(std::int32_t)> inspect, QWidget* parent)
    : View(parent), inspect_(std::move(inspect)) {
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActivityProcessTable::setRows(std::vector<ActivityProcessRow> rows) {
    // Equal rows cause no repaint, so a caller may pass the full list on each refresh.
    if (rows == rows_) return;
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    // The size hint depends on the number of rows and not on their texts, so only a new count
    // needs a layout pass.
    if (resized) updateGeometry();
    update();
}

void ActivityProcessTable::setInset(double inset) {
    if (inset == inset_) return;
    inset_ = inset;
    // The inset is part of each row's height, so the whole table grows or shrinks with it.
    updateGeometry();
    update();
}

QFont ActivityProcessTable::rowFont() const {
    return sorvelFont(11, std::nullopt, FontDesign::monospaced, environment().sorvelTextScale);
}

QFont ActivityProcessTable::smallFont() const {
    return sorvelFont(9, std::nullopt, FontDesign::monospaced, environment().sorvelTextScale);
}

double ActivityProcessTable::rowHeight() const {
    const double text = QFontMetricsF(rowFont()).height() + 3 + QFontMetricsF(smallFont()).height();
    // the divider under each row is one point
    return std::ceil(std::max(iconSide, text) + 2 * inset_) + 1;
}

QSize ActivityProcessTable::sizeHint() const {
    // The height covers all rows, so the table does no scrolling of its own.
    return {400, static_cast<int>(std::ceil(rowHeight() * static_cast<double>(rows_.size())))};
}

// Lets a layout squeeze the width down to nothing but never cut off rows.
QSize ActivityProcessTable::minimumSizeHint() const { return {0, sizeHint().height()}; }

// The box around the drawn name, not the whole cell, so empty space beside a short name does not
// react. The row must exist, as rows_ is indexed unchecked.
QRectF ActivityProcessTable::nameRect(std::size_t row) const {
    const double top = rowHeight() * static_cast<double>(row);
    // Takes the divider and both insets back off the row height; name and PID are then centred as
    // one block in what remains.
    const double contentHeight = rowHeight() - 1 - 2 * inset_;
    const double nameHeight = QFontMetricsF(rowFont()).height();
    const double textHeight = nameHeight + 3 + QFontMetricsF(smallFont()).height();
    const double left = iconSide + 9;
    // A long name ends at the cell's edge. In a very narrow table this goes negative, which the
    // return below turns into zero.
    const double width = std::min(QFontMetricsF(rowFont()).horizontalAdvance(rows_[row].name),
                                  columns(this->width()).application - left);
    return {left, top + inset_ + (contentHeight - textHeight) / 2, std::max(0.0, width), nameHeight};
}

void ActivityProcessTable::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorScheme();
    const QColor ink = SorvelPalette::ink.resolve(scheme);
    const QColor muted = SorvelPalette::inkMuted.resolve(scheme);
    const QFont font = rowFont();
    const QFont small = smallFont();
    const double height = rowHeight();
    const Columns column = columns(width());
    // Drawn once per paint and reused for each row, at the screen's pixel ratio so it stays sharp.
    const QImage icon =
        SorvelSymbols::render("app", iconSide, SorvelPalette::violet.resolve(scheme), devicePixelRatioF());
    // Only rows touching the area to repaint are drawn. With rows 40 high and an area starting at
    // 90, the loop begins at row 2.
    const auto first = static_cast<std::size_t>(std::max(0.0, event->rect().top() / height));
    // QRect's bottom is its last pixel, one less than top plus height, hence the 1.
    for (std::size_t i = first; i < rows_.size() && static_cast<double>(i) * height < event->rect().bottom() + 1; ++i) {
        const ActivityProcessRow& row = rows_[i];
        const double top = height * static_cast<double>(i);
        const double middle = top + (height - 1) / 2;
        painter.drawImage(QRectF(0, middle - iconSide / 2, iconSide, iconSide), icon);

        const QRectF name = nameRect(i);
        painter.setFont(font);
        painter.setPen(row.inspectable ? ink : muted);
        // The extra point in the box and in the elision width keeps a name that just fits from
        // being shortened by rounding.
        painter.drawText(name.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(row.name, Qt::ElideRight, name.width() + 1));
        painter.setFont(small);
        painter.setPen(muted);
        painter.drawText(
            QRectF(name.left(), name.bottom() + 3, column.application - name.left(), QFontMetricsF(small).height()),
            Qt::AlignLeft | Qt::AlignVCenter, "PID " + QString::number(row.processID));

        painter.setFont(font);
        painter.setPen(ink);
        const auto cell = [&](double left, double width, const QString& text) {
            painter.drawText(QRectF(left, top, width, height - 1), Qt::AlignRight | Qt::AlignVCenter, text);
        };
        cell(column.cpu, cpuWidth, row.cpu);
        cell(column.memory, memoryWidth, row.memory);
        cell(column.status, statusWidth, row.status);
        painter.fillRect(QRectF(0, top + height - 1, width(), 1), SorvelPalette::line.resolve(scheme));
    }
}

std::optional<std::size_t> ActivityProcessTable::rowAt(QPointF point) const {
    // Checked before the cast, as a negative number cannot be converted to an unsigned index.
    if (point.y() < 0) return std::nullopt;
    const auto row = static_cast<std::size_t>(point.y() / rowHeight());
    // Catches the space below the last row, and an empty table as well.
    if (row >= rows_.size()) return std::nullopt;
    return row;
}

void ActivityProcessTable::mouseMoveEvent(QMouseEvent* event) {
    const auto row = rowAt(event->position());
    // The same test as in mousePressEvent, so the hand cursor shows exactly where a click
    // inspects.
    const bool onName = row && rows_[*row].inspectable && nameRect(*row).contains(event->position());
    setCursor(onName ? Qt::PointingHandCursor : Qt::ArrowCursor);
    View::mouseMoveEvent(event);
}

void ActivityProcessTable::mousePressEvent(QMouseEvent* event) {
    const auto row = rowAt(event->position());
    if (event->button() == Qt::LeftButton && row && rows_[*row].inspectable &&
        nameRect(*row).contains(event->position())) {
        // The press is handled here and not passed on to View; presses elsewhere are.
        inspect_(rows_[*row].processID);
        return;
    }
    View::mousePressEvent(event);
}

bool ActivityProcessTable::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = help->pos();
        const auto row = rowAt(at);
        const Columns column = columns(width());
        QString tip;
        // The CPU tip covers the column over the row's full height, whatever the cell shows.
        if (row && at.x() >= column.cpu && at.x() < column.cpu + cpuWidth) tip = cpuTip;
        if (row && nameRect(*row).contains(at)) tip = nameTip;
        // Hiding matters when the pointer goes from a cell with a tip to one without, or the old
        // tip could linger.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return View::event(event);
}

void ActivityProcessTable::environmentChanged() {
    // The fonts follow the environment's text scale, so row heights may have changed as well as
    // colours.
    updateGeometry();
    update();
}

}  // namespace sorvel
