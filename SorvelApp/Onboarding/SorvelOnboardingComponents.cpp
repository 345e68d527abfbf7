/*
 * Builds the pieces the guide's pages are put together from and lets them change without being
 * rebuilt. Constructors lay out the whole widget tree once, including parts that may stay hidden,
 * and keep pointers to the parts that vary. The setters then change text, symbols, colours and
 * visibility through those pointers. Decorative symbols are hidden from accessibility, and the
 * spoken label or name is set on the enclosing widget instead.
 */
#include "SorvelApp/Onboarding/SorvelOnboardingComponents.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"

#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

namespace {

// The side is cut to whole pixels. The tile is hidden from accessibility because the text next to
// it already carries the meaning.
QWidget* iconTile(const std::string& symbol, double pointSize, double side, double radius) {
    auto* tile = new Box(Box::Axis::overlay, Qt::AlignCenter, 0);
    tile->background(SorvelPalette::violetTint, Shape::rounded(radius));
    tile->add(new SymbolView(symbol, pointSize, SorvelPalette::violet, FontWeight::medium));
    tile->setFixedSize(int(side), int(side));
    Accessibility::setHidden(tile);
    return tile;
}

}  // namespace

// The Box handed to PlainButton is the button's face, and the cast below depends on face()
// returning that same Box. Either the check box or the radio symbol is created, depending on
// multiple; the other pointer stays null, which setSelected relies on to tell them apart.
SorvelOnboardingOption::SorvelOnboardingOption(const QString& title, std::optional<QString> detail, std::string symbol,
                                               bool multiple, std::function<void()> action, QWidget* parent)
    : PlainButton(new Box(Box::Axis::horizontal, Qt::AlignVCenter, 13), parent), multiple_(multiple) {
    card_ = static_cast<Box*>(face());
    card_->add(iconTile(symbol, 15, 32, 9));
    auto* texts = new Box(Box::Axis::vertical, Qt::AlignLeft, 3);
    texts->add(new Text(title, {.size = 13.5, .weight = FontWeight::semibold, .wraps = true}));
    if (detail) texts->add(new Text(*detail, {.size = 11.5, .color = SorvelPalette::inkMuted, .wraps = true}));
    card_->add(fillWidth(texts));
    if (multiple) {
        check_ = new SorvelCheckBox(false);
        Accessibility::setHidden(check_);
        card_->add(check_);
    } else {
        radio_ = new SymbolView("circle", 18, SorvelPalette::lavenderLine);
        Accessibility::setHidden(radio_);
        card_->add(radio_);
    }
    card_->padding(Edges{12, 15, 12, 15});
    card_->setMinimumHeight(62);
    // Title and detail are joined into one label, so the card is announced as a single control:
    // "title, detail", or the title alone when there is no detail.
    Accessibility::setLabel(this, detail ? title + QStringLiteral(", ") + *detail : title);
    Accessibility::setHint(this,
                           multiple ? QStringLiteral("Toggles this answer") : QStringLiteral("Chooses this answer"));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    // selected_ starts out true, so this call gets past the equality check in setSelected and
    // paints the unselected look. Starting at false would leave the card without background and
    // border.
    setSelected(false);
}

// Returns at once when the value is unchanged; otherwise card, indicator and Qt's checked state
// are updated together.
void SorvelOnboardingOption::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    card_->background(selected ? SorvelPalette::violetTint.withOpacity(0.55) : SorvelPalette::card, Shape::rounded(14));
    card_->border(selected ? SorvelPalette::violet : SorvelPalette::line, selected ? 1.5 : 1.0);
    if (check_) check_->setOn(selected);
    if (radio_) {
        radio_->setName(selected ? "largecircle.fill.circle" : "circle");
        radio_->setColor(selected ? SorvelPalette::violet : SorvelPalette::lavenderLine);
    }
    // Must precede setChecked, which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setChecked(selected);
}

SorvelOnboardingNote::SorvelOnboardingNote(QWidget* parent) : Box(Axis::horizontal, Qt::AlignTop, 9, parent) {
    symbol_ = new SymbolView("info.circle.fill", 12, SorvelPalette::violet);
    Accessibility::setHidden(symbol_);
    text_ = new Text({}, {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 3});
    add(symbol_);
    add(fillWidth(text_));
    padding(12);
    background(SorvelPalette::violetTint.withOpacity(0.7), Shape::rounded(12));
    // A new note has no text yet, so it stays hidden until setNote receives one.
    hide();
}

// An empty optional hides the box and leaves the old text in place, which does no harm because the
// next note overwrites symbol, text and accessible name.
void SorvelOnboardingNote::setNote(const std::optional<SorvelOnboardingNoteText>& note) {
    setVisible(note.has_value());
    if (!note) return;
    symbol_->setName(note->symbol);
    text_->setText(qs(note->text));
    setAccessibleName(qs(note->text));
}

// The lines are fixed at construction; a different list needs a new widget.
SorvelOnboardingBullets::SorvelOnboardingBullets(const std::vector<std::string>& items, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 7, parent) {
    for (const auto& item : items) {
        auto* line = new Box(Axis::horizontal, Qt::AlignTop, 9);
        auto* mark = new SymbolView("checkmark", 10, SorvelPalette::violet, FontWeight::bold);
        Accessibility::setHidden(mark);
        auto* markBox = new Box(Axis::vertical, Qt::AlignLeft, 0);
        // Moves the small check mark down 3 so that it sits beside the first line of text instead
        // of at its very top.
        markBox->addSpace(3);
        markBox->add(mark);
        line->add(markBox);
        line->add(fillWidth(new Text(qs(item), {.size = 12.5, .wraps = true})));
        add(line);
    }
}

// Creates as many rows as the longest possible plan needs, so setRows never has to add widgets.
// With six pains that makes seven rows.
SorvelOnboardingPlanList::SorvelOnboardingPlanList(QWidget* parent) : Box(Axis::vertical, Qt::AlignLeft, 0, parent) {
    // A plan has at most one goal row and one row per pain.
    for (std::size_t i = 0; i < 1 + SorvelOnboardingPains::allCases.size(); ++i) {
        Row row{};
        row.box = new Box(Axis::vertical, Qt::AlignLeft, 0);
        auto* line = new Box(Axis::horizontal, Qt::AlignTop, 14);
        auto* tile = new Box(Axis::overlay, Qt::AlignCenter, 0);
        tile->background(SorvelPalette::violetTint, Shape::rounded(10));
        row.symbol = new SymbolView("circle", 16, SorvelPalette::violet, FontWeight::medium);
        tile->add(row.symbol);
        tile->setFixedSize(36, 36);
        Accessibility::setHidden(tile);
        line->add(tile);
        auto* texts = new Box(Axis::vertical, Qt::AlignLeft, 4);
        row.need = new Text({}, {.size = 11.5, .color = SorvelPalette::inkMuted, .wraps = true});
        row.feature = new Text({}, {.size = 14, .weight = FontWeight::semibold, .wraps = true});
        row.detail = new Text({}, {.size = 12.5, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 2});
        texts->add(row.need);
        texts->add(row.feature);
        texts->add(row.detail);
        line->add(fillWidth(texts));
        line->padding(Edges{13, 0, 13, 0});
        row.box->add(line);
        // The row's own left-aligned column would give the rule only its hint's width: both fill the row.
        auto* indented = new Box(Axis::horizontal, Qt::AlignLeft, 0);
        // The indent of 50 is the tile's 36 plus the gap of 14, so the rule starts below the text.
        // Change it along with either of those.
        indented->padding(Edges{0, 50, 0, 0});
        indented->add(sorvelDivider(SorvelPalette::divider));
        Accessibility::setHidden(indented);
        // The divider pointer refers to the indented box, not the rule inside it, so hiding it
        // removes the rule and its padding together.
        row.divider = indented;
        row.box->add(fillWidth(indented));
        add(fillWidth(row.box));
        rows_.push_back(row);
    }
    padding(Edges{4, 18, 4, 18});
    background(SorvelPalette::card, Shape::rounded(16));
    border(SorvelPalette::line);
}

// Fills rows from the top and hides the rest; entries beyond the prepared rows would be dropped.
void SorvelOnboardingPlanList::setRows(const std::vector<SorvelOnboardingPlanRow>& rows) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto& row = rows_[i];
        const bool shown = i < rows.size();
        row.box->setVisible(shown);
        if (!shown) continue;
        row.symbol->setName(rows[i].symbol);
        row.need->setText(QStringLiteral("You said: ") + qs(rows[i].need));
        row.feature->setText(qs(rows[i].feature));
        row.detail->setText(qs(rows[i].detail));
        // A rule appears only between rows: with three shown, the first two have one and the last
        // does not.
        row.divider->setVisible(i + 1 < rows.size());
        // Read back from the labels, so it has to follow the setText calls above or it would
        // announce the previous plan.
        row.box->setAccessibleName(row.need->text() + QStringLiteral(", ") + row.feature->text() +
                                   QStringLiteral(", ") + row.detail->text());
    }
}

// isVisibleTo asks whether a row would show if the list did, so the count is right even while the
// page itself is off screen, where isVisible would give 0.
int SorvelOnboardingPlanList::shownRows() const {
    int shown = 0;
    for (const auto& row : rows_) shown += row.box->isVisibleTo(this) ? 1 : 0;
    return shown;
}

// Chip, detail and actions come ready made from the caller and are placed in the card's layout.
// The headline starts empty and is filled through setHeadline.
SorvelOnboardingPermissionCard::SorvelOnboardingPermissionCard(std::string symbol, const QString& title, QWidget* chip,
                                                               const std::vector<std::string>& bullets, QWidget* detail,
                                                               QWidget* actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 13, parent) {
    auto* heading = new Box(Axis::horizontal, Qt::AlignVCenter, 12);
    heading->add(iconTile(symbol, 17, 36, 10));
    auto* titleText = new Text(title, {.size = 14, .weight = FontWeight::semibold});
    Accessibility::setHeader(titleText);
    heading->add(titleText);
    heading->addSpacer(8);
    heading->add(chip);
    add(fillWidth(heading));
    headline_ = new Text({}, {.size = 17, .weight = FontWeight::semibold, .tracking = -0.2, .wraps = true});
    add(headline_);
    bullets_ = new SorvelOnboardingBullets(bullets);
    add(bullets_);
    add(detail);
    addSpacer(0);
    add(actions);
    padding(20);
    background(SorvelPalette::card, Shape::rounded(18));
    border(SorvelPalette::line);
}

void SorvelOnboardingPermissionCard::setHeadline(const QString& headline) { headline_->setText(headline); }

// Hides or shows the list as a whole; its wording was settled in the constructor.
void SorvelOnboardingPermissionCard::setBulletsShown(bool shown) { bullets_->setVisible(shown); }

SorvelOnboardingOneOf::SorvelOnboardingOneOf(std::vector<QWidget*> choices, QWidget* parent)
    : Box(Axis::overlay, Qt::AlignRight | Qt::AlignVCenter, 0, parent), choices_(std::move(choices)) {
    // Walks the member, not the parameter, which has been moved from by now. The first choice is
    // shown until show is called with another index.
    for (auto* choice : choices_) add(choice);
    show(0);
}

// An index past the end hides every choice. This overload also hides QWidget::show() for callers
// using this type, so use setVisible to show the container itself.
void SorvelOnboardingOneOf::show(std::size_t index) {
    for (std::size_t i = 0; i < choices_.size(); ++i) choices_[i]->setVisible(i == index);
}

}  // namespace sorvel
