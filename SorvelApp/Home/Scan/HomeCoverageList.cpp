/*
 * Writes a scan's coverage into one read-only text document that scrolls on its own. `of` collects
 * the groups from the presenter together with either the scan's issues or a fallback text, and the
 * constructor stores that content and calls `render`. From then on `event` calls `render` again
 * when the environment changes. The content stays as it was given, so the colour scheme and the
 * text scale are enough to tell whether the document is current, and `render` rebuilds the whole
 * text when either differs.
 */
#include "SorvelApp/Home/Scan/HomeCoverageList.h"

#include "SorvelApp/Home/Logic/Common/HomeCoverageText.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ThinScrollBar.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <cmath>

namespace sorvel {

HomeCoverageList::Content HomeCoverageList::of(const HomePresenter& presenter) {
    const HomeCoverageText coverageText(presenter);
    Content content{.groups = coverageText.coverageGroups()};
    // Notes and the fallback text exclude each other: a missing result or one without issues takes
    // the else branch. The groups are filled in both cases.
    if (const auto& result = presenter.facts().result; result && !result->issues.empty()) {
        content.notes = result->issues;
    } else {
        content.empty = coverageText.coverageEmptyText();
    }
    return content;
}

HomeCoverageList::HomeCoverageList(Content content, QWidget* parent) : QTextEdit(parent), content_(std::move(content)) {
    setObjectName(QStringLiteral("home-coverage-list"));
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The platform's scroll bar would stay light on a dark sheet.
    setVerticalScrollBar(new ThinScrollBar);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Neither the view nor its viewport fills its background, and `render` makes the Base colour
    // transparent, so the sheet's own colour shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // The text is rewritten by `render` and cannot be edited by the person, so an undo history
    // would serve nothing.
    document()->setUndoRedoEnabled(false);
    setMinimumHeight(180);
    render();
}

QSize HomeCoverageList::sizeHint() const {
    // As tall as its text at the width it has, up to what a sheet can show; it scrolls beyond.
    const int height = static_cast<int>(std::ceil(document()->size().height()));
    // The lower bound equals the minimum height set in the constructor. A document 300.2 high
    // gives 301, one of 90 gives 180 and one of 900 gives 420 with the rest reached by scrolling.
    return {QTextEdit::sizeHint().width(), std::clamp(height, 180, 420)};
}

bool HomeCoverageList::event(QEvent* event) {
    if (event->type() == Environment::changeEventType()) {
        render();
        return true;
    }
    // QTextEdit responds first, so the rewrite below works on a view that has already taken in the
    // change.
    const bool handled = QTextEdit::event(event);
    if (Environment::isChangeEvent(event)) render();
    return handled;
}

void HomeCoverageList::render() {
    const EnvironmentValues env = Environment::of(this);
    if (writtenFor_ == std::pair(env.colorScheme, env.sorvelTextScale)) return;
    // Recorded before `setPalette`, so that if the palette change leads back into `event`, the
    // nested call finds an equal pair and returns instead of writing the document a second time.
    writtenFor_ = std::pair(env.colorScheme, env.sorvelTextScale);
    const QColor ink = SorvelPalette::ink.resolve(env.colorScheme);
    const QColor muted = SorvelPalette::inkMuted.resolve(env.colorScheme);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ink);
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Highlight, SorvelPalette::violetTint.resolve(env.colorScheme));
    colours.setColor(QPalette::HighlightedText, ink);
    setPalette(colours);

    const auto format = [&](double size, std::optional<FontWeight> weight, std::optional<FontDesign> design,
                            const QColor& colour) {
        QTextCharFormat made;
        made.setFont(sorvelFont(size, weight, design, env.sorvelTextScale));
        made.setForeground(colour);
        return made;
    };
    const QTextCharFormat heading = format(12, FontWeight::semibold, std::nullopt, ink);
    const QTextCharFormat path = format(10, std::nullopt, FontDesign::monospaced, ink);
    const QTextCharFormat detail = format(11, std::nullopt, std::nullopt, muted);
    const QTextCharFormat note = format(11, std::nullopt, std::nullopt, ink);

    document()->clear();
    QTextCursor cursor(document());
    // Laid out once at the end rather than after every block.
    cursor.beginEditBlock();
    bool first = true;
    // A block with the gap above it: 10 between entries, 16 before a heading, 3 between a path and its detail.
    const auto block = [&](const std::string& text, const QTextCharFormat& style, double gap) {
        QTextBlockFormat spacing;
        spacing.setTopMargin(first ? 0 : gap);
        // A cleared document still holds one empty block. The first entry restyles that block,
        // since inserting another would leave a blank line at the top.
        if (first) {
            cursor.setBlockFormat(spacing);
            cursor.setBlockCharFormat(style);
        } else {
            cursor.insertBlock(spacing, style);
        }
        cursor.insertText(qs(text), style);
        first = false;
    };
    for (const auto& group : content_.groups) {
        block(group.heading, heading, 16);
        for (const auto& [shown, what] : group.entries) {
            block(shown, path, 10);
            block(what, detail, 3);
        }
    }
    if (!content_.notes.empty()) {
        block("Additional scan notes", heading, 16);
        for (const auto& issue : content_.notes) block(issue, note, 10);
    } else if (content_.empty) {
        block(*content_.empty, note, 10);
    }
    cursor.endEditBlock();
    // The view's own cursor was carried along to the end by the writing: it opens at the top.
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(0);
    // The new text can have another height, so the layout has to ask `sizeHint` again.
    updateGeometry();
}

}  // namespace sorvel
