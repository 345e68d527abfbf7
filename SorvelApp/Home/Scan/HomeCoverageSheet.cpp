#include "SorvelApp/Home/Scan/HomeCoverageSheet.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtGui/QKeyEvent>

namespace sorvel {

namespace {

QWidget* coverageList(const HomePresenter& presenter) {
    auto* list = VStack(Qt::AlignLeft, 10, {});
    const auto heading = [](const std::string& text) {
        auto* made = new Text(qs(text), {.size = 12, .weight = FontWeight::semibold});
        made->setContentsMargins(0, 6, 0, 0);
        return made;
    };
    for (const auto& group : presenter.coverageGroups()) {
        list->add(heading(group.heading));
        for (const auto& [path, detail] : group.entries) {
            list->add(VStack(
                Qt::AlignLeft, 3,
                {new Text(qs(path), {.size = 10, .design = FontDesign::monospaced, .wraps = true, .selectable = true}),
                 HomeControls::text(detail, 11, true)}));
        }
    }
    const JunkScanResult& result = *presenter.facts().result;
    if (!result.issues.empty()) {
        list->add(heading("Additional scan notes"));
        for (const auto& issue : result.issues) {
            list->add(new Text(qs(issue), {.size = 11, .wraps = true, .selectable = true}));
        }
    } else if (const auto empty = presenter.coverageEmptyText()) {
        list->add(HomeControls::text(*empty, 11));
    }
    return list;
}

}  // namespace

HomeCoverageSheet::HomeCoverageSheet(const HomePresenter& presenter, const HomeActions& actions,
                                     std::function<void()> done, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), done_(std::move(done)) {
    setObjectName(QStringLiteral("home-coverage-sheet"));
    add(new Text(QStringLiteral("What this scan checked"), {.size = 20, .weight = FontWeight::bold}));
    add(HomeControls::text(presenter.coverageScope(), 12));
    if (const auto count = presenter.coverageCountLine()) {
        add(HomeControls::text(*count, 12));
        auto* scroll = new ScrollView(coverageList(presenter));
        scroll->setMinimumHeight(180);
        add(fillWidth(scroll));
    }
    add(HomeControls::text("Unavailable locations may be missing, protected by macOS or changing during the scan. Full "
                           "Disk Access can help with protected files; scan again after updating access.",
                           11, true));
    auto* doneButton = new SorvelButton(QStringLiteral("Done"), false);
    connect(doneButton, &QAbstractButton::clicked, this, [this] {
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
    if (event->key() == Qt::Key_Escape && done_) {
        done_();
        return;
    }
    Box::keyPressEvent(event);
}

}  // namespace sorvel
