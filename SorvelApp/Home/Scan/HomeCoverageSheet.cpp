/*
 * Composes the coverage sheet from the presenter's texts: title, scope, then the count line with
 * the scrolling list, advice and the bottom buttons. The sheet does not close itself. "Done" and
 * the Escape key both call the `done` callback, and whoever opened the sheet does the closing.
 */
#include "SorvelApp/Home/Scan/HomeCoverageSheet.h"

#include "SorvelApp/Home/Logic/Common/HomeCoverageText.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Scan/HomeCoverageList.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtGui/QKeyEvent>

namespace sorvel {

HomeCoverageSheet::HomeCoverageSheet(const HomePresenter& presenter, const HomeActions& actions,
                                     std::function<void()> done, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), done_(std::move(done)) {
    const HomeCoverageText coverageText(presenter);
    setObjectName(QStringLiteral("home-coverage-sheet"));
    add(new Text(QStringLiteral("What this scan checked"), {.size = 20, .weight = FontWeight::bold}));
    add(HomeControls::text(coverageText.coverageScope(), 12));
    // The count line decides about the list as well: without a count, the sheet goes straight from
    // the scope to the advice.
    if (const auto count = coverageText.coverageCountLine()) {
        add(HomeControls::text(*count, 12));
        add(fillWidth(new HomeCoverageList(HomeCoverageList::of(presenter))));
    }
    add(HomeControls::text("Unavailable locations may be missing, protected by macOS or changing during the scan. Full "
                           "Disk Access can help with protected files; scan again after updating access.",
                           11, true));
    auto* doneButton = new SorvelButton(QStringLiteral("Done"), false);
    connect(doneButton, &QAbstractButton::clicked, this, [this] {
        // An empty `std::function` throws when called, so the callback is tested first.
        if (done_) done_();
    });
    add(fillWidth(
        HStack(Qt::AlignVCenter, 8,
               {HomeControls::button(
                    HomeButton{"Review file access", HomeCommand::openFullDiskAccess, false, true, true}, actions),
                Spacer{}, doneButton})));
    padding(24);
    background(SorvelPalette::canvas);
    setFixedWidth(static_cast<int>(sheetWidth));
}

void HomeCoverageSheet::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed when there is a callback to run. Without one it goes on to `Box` like
    // other keys.
    if (event->key() == Qt::Key_Escape && done_) {
        done_();
        return;
    }
    Box::keyPressEvent(event);
}

}  // namespace sorvel
