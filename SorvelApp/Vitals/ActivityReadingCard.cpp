/*
 * Builds one card's column once and afterwards only rewrites its texts and chart. The constructor
 * makes the reading labels empty; show() fills them, splitting the formatted value into a number
 * and a unit and handing the samples to the sparkline. The detail line's height follows the text
 * scale, set at construction and again on each environment change.
 */
#include "SorvelApp/Vitals/ActivityReadingCard.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Vitals/Logic/ActivityPresenter.h"
#include "SorvelApp/Vitals/ActivitySparkline.h"

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

Text* mutedText(double size) { return new Text({}, TextStyle{.size = size, .color = SorvelPalette::inkMuted}); }

}  // namespace

ActivityReadingCard::ActivityReadingCard(const QString& title, const std::string& symbol, DynamicColor chartColor,
                                         QWidget* parent)
    : SorvelCard(new Box(Box::Axis::vertical, Qt::AlignLeft, 0), parent),
      title_(title),
      number_(new Text({}, TextStyle{.size = 28, .design = FontDesign::monospaced, .truncates = true})),
      unit_(new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted})),
      detail_(mutedText(10)),
      chart_(new ActivitySparkline(chartColor)),
      age_(mutedText(9)),
      state_(mutedText(9)) {
    auto* column = static_cast<Box*>(content());
    auto* titleText = mutedText(11);
    titleText->setText(title);
    column->add(fillWidth(
        HStack(Qt::AlignVCenter, 8, {titleText, Spacer{}, new SymbolView(symbol, 11, SorvelPalette::violet)})));
    column->addSpace(13);
    // The unit sits on the number's baseline: both bottom-aligned, the unit lifted by the number's descent.
    auto* unit = padded(unit_, Edges{0, 0, 5, 0});
    column->add(HStack(Qt::AlignBottom, 4, {number_, unit, Spacer{}}));
    column->addSpace(4);
    detail_->setStyle(TextStyle{
        .size = 10, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignLeft | Qt::AlignTop});
    environmentChanged();
    column->add(detail_);
    column->addSpace(13);
    column->add(fillWidth(chart_));
    column->addSpace(9);
    column->add(fillWidth(HStack(Qt::AlignVCenter, 8, {age_, Spacer{}, state_})));
}

// A scale below 1 counts as 1: at 0.8 the height stays 29, at 1.5 it is 43.5, rounded to 44.
void ActivityReadingCard::environmentChanged() {
    SorvelCard::environmentChanged();
    // Two lines of the detail at the person's text size: every card keeps one height, none cuts its second line.
    detail_->setFixedHeight(static_cast<int>(std::lround(29 * std::max(1.0, environment().sorvelTextScale))));
}

void ActivityReadingCard::show(const Content& content) {
    const auto value = ActivityPresenter::readingValue(content.value.toStdString());
    number_->setText(qs(value.number));
    unit_->setText(qs(value.unit));
    // The parent is the padding wrapper made in the constructor. Hiding it rather than the label
    // takes the inset away too, and the next value with a unit brings both back.
    unit_->parentWidget()->setVisible(!value.unit.empty());
    detail_->setText(content.detail);
    chart_->setValues(content.values, content.ceiling);
    age_->setText(content.age);
    state_->setText(content.state);
    // The sparkline is hidden from accessibility, so the card speaks for itself, with the value
    // whole rather than split.
    Accessibility::setLabel(this, title_ + ", " + content.value + ", " + content.detail);
}

}  // namespace sorvel
