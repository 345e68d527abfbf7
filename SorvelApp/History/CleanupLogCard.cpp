/*
 * Draws the cleanup log as one vertical card: a heading that stays in place and a body that is
 * built anew on every change. The constructor and both subscriptions end in rebuild(), which turns
 * the engine's history and service message into a CleanupLogContent and lays out the message, the
 * empty text, or the totals with one row per record. content() and shownTexts() then answer from
 * the latest rebuild.
 */
#include "SorvelApp/History/CleanupLogCard.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/History/Logic/HistoryDates.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

namespace sorvel {

namespace {

QWidget* recordLine(const CleanupLogLine& line) {
    auto* description = new Text(qs(line.description), {.size = 11});
    auto* date = new Text(qs(line.date), {.size = 10, .color = SorvelPalette::inkMuted});
    Box* row = HStack(Qt::AlignVCenter, 8, {description, Spacer{}, date});
    row->setObjectName(QStringLiteral("cleanup-log-line"));
    // One element for assistive technologies.
    Accessibility::setLabel(row, qs(line.description) + QStringLiteral(", ") + qs(line.date));
    // The row's label already speaks both texts; left exposed, they could be read out a second
    // time.
    Accessibility::setHidden(description);
    Accessibility::setHidden(date);
    return fillWidth(row);
}

}  // namespace

CleanupLogCard::CleanupLogCard(CleanupEngine& cleanup, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 12, parent), cleanup_(cleanup) {
    auto* title = new Text(qs(CleanupLogContent::title), {.size = 14, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    add(title);
    fillWidth(this);
    // Either change redraws the whole body, and rebuild() reads both values itself, so the
    // published argument is ignored.
    historySubscription_ = cleanup.history.observeChanges([this](const auto&) { rebuild(); });
    messageSubscription_ = cleanup.historyMessage.observeChanges([this](const auto&) { rebuild(); });
    rebuild();
}

void CleanupLogCard::rebuild() {
    content_ = CleanupLogContent::make(cleanup_.history.get(), HistoryDates::user(), cleanup_.historyMessage.get());
    // deleteLater() leaves the old body in the widget tree until the event loop runs, so it is
    // hidden first; otherwise it would show beside the new one and shownTexts() would list both.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    Box* body = VStack(Qt::AlignLeft, 12, {});
    if (content_.serviceMessage)
        body->add(new Text(qs(*content_.serviceMessage), {.size = 11, .color = SorvelPalette::amber, .wraps = true}));
    if (content_.isEmpty) {
        // The promise of a list holds only while cleanups are recorded.
        if (!content_.serviceMessage)
            body->add(new Text(qs(CleanupLogContent::emptyText),
                               {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    } else {
        body->add(new Text(qs(content_.totals), {.size = 12, .weight = FontWeight::medium, .wraps = true}));
        for (const CleanupLogLine& line : content_.lines) body->add(recordLine(line));
        body->add(new Text(qs(CleanupLogContent::note), {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true}));
    }
    body_ = fillWidth(body);
    add(body_);
    // Qt does not show a child added to a parent that is already visible, so a body built after
    // the first display has to be shown explicitly.
    body_->setVisible(true);
}

QStringList CleanupLogCard::shownTexts() const {
    QStringList texts;
    // isVisibleTo() asks whether a text would show if the card did, so the result does not depend
    // on the card itself being on screen.
    for (const Text* text : findChildren<Text*>()) {
        if (text->isVisibleTo(this)) texts << text->text();
    }
    return texts;
}

}  // namespace sorvel
