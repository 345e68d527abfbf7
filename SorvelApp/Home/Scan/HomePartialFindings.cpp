#include "SorvelApp/Home/Scan/HomePartialFindings.h"
#include "SorvelApp/Home/Common/HomeTexts.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

HomePartialFindings::Key HomePartialFindings::keyOf(const HomePresenter& presenter) {
    Key key{.counts = presenter.partialCountsLine(), .rows = presenter.partialCategoryRows()};
    if (const auto& preview = presenter.facts().preview; preview && preview->completedResult) {
        key.checked = preview->completedResult->scannedCategories;
    }
    return key;
}

HomePartialFindings::HomePartialFindings(const HomePresenter& presenter, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 8, parent) {
    setObjectName(QStringLiteral("home-partial-findings"));
    add(new Text(QStringLiteral("Findings from the stopped scan"), {.size = 14, .weight = FontWeight::semibold}));
    add(HomeControls::text(presenter.partialCountsLine(), 12));
    for (const auto& [title, bytes] : presenter.partialCategoryRows()) {
        add(fillWidth(HStack(
            Qt::AlignVCenter, 8,
            {HomeControls::text(title, 12, false, false), Spacer{}, HomeControls::text(bytes, 12, false, false)})));
    }
    add(HomeControls::text("Completed categories can be inspected below. Stop and wait for scanning to finish before "
                           "cleaning. Unchecked locations are not counted as empty.",
                           11, true));
    const auto& preview = *presenter.facts().preview;
    if (preview.completedResult) {
        for (JunkCategory category : JunkCategories::allCases) {
            if (preview.completedResult->scannedCategories.count(category) == 0) continue;
            add(HomeControls::text(homeCategoryTitle(category) + " · checked", 12, false, false));
        }
    }
    padding(16);
    background(SorvelPalette::fill, Shape::rounded(12));
}

}  // namespace sorvel
