/*
 * Builds the labels and the bar once, empty, and rewrites them all from a single header value on
 * every show(). Nothing carries over from one call to the next, so the block can go from a known
 * volume to an unknown one and back.
 */
#include "SorvelApp/Home/Overview/OverviewCapacityBlock.h"

#include "SorvelApp/DesignSystem/SorvelCapacityBar.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

OverviewCapacityBlock::OverviewCapacityBlock(QWidget* parent) : View(parent) {
    setObjectName(QStringLiteral("overview-capacity"));
    used_ = new Text({}, {.size = 14, .weight = FontWeight::semibold, .design = FontDesign::monospaced});
    total_ = new Text({}, {.size = 10, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
    note_ = new Text({}, {.size = 11, .weight = FontWeight::medium, .color = SorvelPalette::inkMuted});
    bar_ = new SorvelCapacityBar(SorvelPalette::line, QSize(120, 6));
    // The labels and bar are made without a parent; adding them to this layout puts them under
    // this widget, which then owns them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(HStack(Qt::AlignBottom, 6, {used_, Spacer{}, total_}));
    layout->addWidget(bar_);
    layout->addWidget(note_);
}

void OverviewCapacityBlock::show(const OverviewHeader& header) {
    const auto total = header.totalText();
    used_->setText(qs(header.usedText()));
    // Both styles are given in full because a later call may switch back.
    used_->setStyle(total ? TextStyle{.size = 14, .weight = FontWeight::semibold, .design = FontDesign::monospaced}
                          : TextStyle{.size = 12, .weight = FontWeight::medium});
    total_->setText(total ? qs(*total) : QString());
    total_->setVisible(total.has_value());
    const auto note = header.note();
    note_->setText(note ? qs(*note) : QString());
    note_->setVisible(note.has_value());
    // Read before the note and the bar are coloured, as both depend on it.
    low_ = header.runningLow();
    note_->setColor(low_ ? SorvelPalette::coralInk : SorvelPalette::inkMuted);
    fraction_ = header.filledFraction();
    // The bar gets no share when the total is unknown or nothing is filled: 0.25 with a total is
    // passed on, 0 is not. filledFraction() still reports the header's own number in either case.
    bar_->setShare(total && fraction_ > 0 ? std::optional(fraction_) : std::nullopt,
                   low_ ? SorvelPalette::coralFixed : SorvelPalette::violet);
    setAccessibleName(qs(header.accessibilityLabel()));
}

}  // namespace sorvel
