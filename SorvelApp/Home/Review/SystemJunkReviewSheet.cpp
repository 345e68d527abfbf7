/*
 * Shows the controller's items in sections with check boxes and keeps the display in step with it.
 * A tick hands the controller a changed selection; the observer on its items, sizes, partial marks
 * and selection then runs refresh(), which makes every section and the footer anew. The display is
 * thus derived from the controller, never patched by a handler. The controller is held by
 * reference and must outlive the sheet.
 */
#include "SorvelApp/Home/Review/SystemJunkReviewSheet.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Review/SystemJunkReview.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Controllers/SystemJunkController.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>

namespace sorvel {

namespace {

Text* junkSheetText(const std::string& value, TextStyle style) { return new Text(qs(value), style); }

// Builds one item's line. The handlers are tied to `context`, the sheet, and hold `model` by
// reference, while the path and URL are copied because `row` belongs to a list that refresh()
// drops when it ends.
QWidget* itemRow(const SystemJunkReview::Row& row, SystemJunkController& model, QObject* context) {
    auto* box = new QCheckBox;
    // Set before the handler is connected. Done afterwards, drawing a ticked row would emit
    // toggled and write to the controller's selection in the middle of a refresh.
    box->setChecked(row.checked);
    box->setEnabled(row.enabled);
    box->setObjectName(QStringLiteral("system-junk-check"));
    Accessibility::setLabel(box, qs("Select " + row.name));
    QObject::connect(box, &QCheckBox::toggled, context, [&model, path = row.path](bool on) {
        // Works on a copy of the selection as it is at the click, so ticks made since this row was
        // built are kept. One path is added or removed and the whole set is handed back through
        // select().
        auto chosen = model.selected.get();
        if (on) {
            chosen.insert(path);
        } else {
            chosen.erase(path);
        }
        model.select(std::move(chosen));
    });
    auto* texts =
        VStack(Qt::AlignLeft, 2,
               {fillWidth(junkSheetText(
                    row.name,
                    {.size = 12, .weight = FontWeight::medium, .truncates = true, .truncationMode = Qt::ElideMiddle})),
                fillWidth(junkSheetText(row.path, {.size = 10,
                                                   .color = SorvelPalette::inkMuted,
                                                   .truncates = true,
                                                   .truncationMode = Qt::ElideMiddle,
                                                   .selectable = true}))});
    if (row.partial)
        texts->add(junkSheetText(SystemJunkReview::partialNote, {.size = 10, .color = SorvelPalette::coralInk}));
    auto* reveal = new PlainButton(new SymbolView("magnifyingglass", 12, SorvelPalette::inkMuted));
    reveal->setToolTip(QStringLiteral("Show in Finder"));
    Accessibility::setLabel(reveal, qs("Show " + row.name + " in Finder"));
    QObject::connect(reveal, &QAbstractButton::clicked, context,
                     [url = row.item.url, context] { revealInFileManager(url, context); });
    auto* line = HStack(Qt::AlignVCenter, 10,
                        {box, fillWidth(texts), Spacer{},
                         junkSheetText(row.size, {.size = 11, .design = FontDesign::monospaced}), reveal});
    line->padding(Edges::symmetric(0, 8));
    return line;
}

}  // namespace

SystemJunkReviewSheet::SystemJunkReviewSheet(SystemJunkController& model, bool editable, std::function<void()> done,
                                             QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), model_(model), editable_(editable), done_(std::move(done)) {
    setObjectName(QStringLiteral("system-junk-sheet"));
    // Lets the sheet itself take keyboard focus, so that keyPressEvent() can receive Escape.
    setFocusPolicy(Qt::StrongFocus);
    auto* title = junkSheetText(SystemJunkReview::title, {.size = 24, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    auto* doneButton = new SorvelButton(QStringLiteral("Done"), false);
    connect(doneButton, &QAbstractButton::clicked, this, [this] {
        if (done_) done_();
    });
    add(fillWidth(
        HStack(Qt::AlignTop, 12,
               {fillWidth(VStack(
                    Qt::AlignLeft, 4,
                    {title, fillWidth(junkSheetText(SystemJunkReview::explanation,
                                                    {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}))})),
                doneButton})));
    sections_ = VStack(Qt::AlignLeft, 18, {});
    // The page wraps the sections together with a spacer. refresh() empties only sections_, so the
    // spacer stays in place between updates.
    auto* page = VStack(Qt::AlignLeft, 0, {fillWidth(sections_)});
    page->addSpacer();
    auto* scroll = new ScrollView(page);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    add(fillWidth(scroll));
    // Gives the scroll area the spare height, leaving the footer at its own height. The cast holds
    // only while Box lays out its children with a QBoxLayout.
    static_cast<QBoxLayout*>(stackLayout())->setStretchFactor(scroll, 1);
    padding(24);
    background(SorvelPalette::canvas);
    setFixedSize(static_cast<int>(sheetWidth), static_cast<int>(sheetHeight));
    // The observer covers later changes; the direct call fills the sheet at once. That call comes
    // after the scroll area was added, which puts the footer beneath it.
    Observe::changes(this, model_.items, model_.sizes, model_.partial, model_.selected, [this] { refresh(); });
    refresh();
}

// Replaces all sections and the footer, with the texts and row states taken from a review made for
// this call alone.
void SystemJunkReviewSheet::refresh() {
    const SystemJunkReview review(model_, editable_);
    // takeAt() takes the item out of the layout but deletes neither it nor its widget, so both are
    // dealt with here.
    while (auto* child = sections_->stackLayout()->takeAt(0)) {
        if (auto* widget = child->widget()) {
            // A tick can lead here while its own check box is still emitting, so the widget must
            // not be deleted on the spot. Hiding it keeps the old rows from showing until the
            // event loop deletes them.
            widget->hide();
            widget->deleteLater();
        }
        delete child;
    }
    for (const auto& section : review.sections()) {
        auto* list = VStack(Qt::AlignLeft, 0, {});
        for (std::size_t index = 0; index < section.rows.size(); ++index) {
            // Dividers go between rows only: three rows get two, and a single row gets none.
            if (index > 0) list->add(fillWidth(sorvelDivider()));
            list->add(fillWidth(itemRow(section.rows[index], model_, this)));
        }
        list->padding(Edges::symmetric(12, 0))->background(SorvelPalette::card, Shape::rounded(12));
        auto* block = VStack(
            Qt::AlignLeft, 8,
            {fillWidth(HStack(
                 Qt::AlignBottom, 8,
                 {junkSheetText(section.title, {.size = 14, .weight = FontWeight::semibold}), Spacer{},
                  junkSheetText(section.total,
                                {.size = 12, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted})})),
             junkSheetText(section.explanation, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}),
             fillWidth(list)});
        sections_->add(fillWidth(block));
    }
    auto* footer = HStack(
        Qt::AlignVCenter, 8,
        {junkSheetText(review.summary(), {.size = 12, .weight = FontWeight::medium, .design = FontDesign::monospaced}),
         Spacer{}, junkSheetText(review.note(), {.size = 11, .color = SorvelPalette::inkMuted})});
    footer->setObjectName(QStringLiteral("system-junk-footer"));
    // Null on the first run. Later the old footer goes the same way as the rows, and the new one
    // is added at the end, below the scroll area.
    if (footer_) {
        footer_->hide();
        footer_->deleteLater();
    }
    footer_ = footer;
    add(fillWidth(footer));
}

// Escape closes the sheet only when there is a callback for it. Without one, the key goes to Box
// like any other.
void SystemJunkReviewSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && done_) {
        done_();
        return;
    }
    Box::keyPressEvent(event);
}

}  // namespace sorvel
