/*
 * Renders the component rows it is given and reports clicks on their boxes through the toggle
 * callback, without changing any selection itself. The owner answers a click by calling display
 * with new rows; display compares them with those on screen and rebuilds the list only if they
 * differ. Since such a rebuild can start inside a box's own click, old row widgets are hidden at
 * once and deleted later.
 */
#include "SorvelApp/Applications/ApplicationComponents.h"

#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

ApplicationComponents::ApplicationComponents(Toggle toggle, QWidget* parent)
    : View(parent), toggle_(std::move(toggle)) {
    setObjectName(QStringLiteral("applicationComponents"));
    count_ = new Text({}, {.size = 10, .color = SorvelPalette::inkMuted});
    count_->setObjectName(QStringLiteral("componentsCount"));
    Box* header =
        HStack(Qt::AlignVCenter, 8,
               {new Text(QStringLiteral("App & associated files"), {.size = 12, .weight = FontWeight::semibold}),
                Spacer{}, count_});
    auto* spinner = new SorvelSpinner(12, SorvelPalette::violet);
    // The text beside the spinner already says what is going on, so screen readers skip the
    // animation.
    Accessibility::setHidden(spinner);
    measuring_ = HStack(Qt::AlignVCenter, 8, {spinner, new Text(QStringLiteral("Measuring footprint…"), {.size = 11})});
    measuring_->hide();
    list_ = VStack(Qt::AlignLeft, 0, {});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(fillWidth(header));
    layout->addWidget(measuring_, 0, Qt::AlignLeft);
    layout->addWidget(fillWidth(list_));
}

void ApplicationComponents::display(std::vector<ApplicationDetail::ComponentRow> rows, const std::string& count,
                                    bool measuring) {
    count_->setText(qs(count));
    // isVisibleTo ignores whether this view is itself on screen. With isVisible, a line shown in a
    // hidden view would count as hidden, and each call would start the fade again.
    if (measuring != measuring_->isVisibleTo(this)) {
        measuring_->setVisible(measuring);
        if (measuring) fadeIn(measuring_);
    }
    // Equal rows keep their widgets, so a repeated update costs nothing and does not disturb focus
    // or a text selection.
    if (rows == rows_) return;
    // Taken before the old rows are overwritten. Going from 2 rows to 5 fades the list in, while
    // ticking a box leaves the number unchanged and causes no fade.
    const bool grew = rows.size() > rows_.size();
    rows_ = std::move(rows);
    rebuild();
    if (grew) fadeIn(list_);
}

std::vector<SorvelCheckBoxToggle*> ApplicationComponents::boxes() const {
    std::vector<SorvelCheckBoxToggle*> found;
    for (QWidget* view : rowViews_)
        if (auto* box = view->findChild<SorvelCheckBoxToggle*>()) found.push_back(box);
    return found;
}

void ApplicationComponents::rebuild() {
    // The box whose click led here may be among the old rows: they go once the click is over.
    for (QWidget* view : rowViews_) {
        // deleteLater acts only once control is back in the event loop; hiding takes the old rows
        // out of sight before the new ones appear.
        view->hide();
        view->deleteLater();
    }
    rowViews_.clear();
    for (const auto& row : rows_) {
        auto* box = new SorvelCheckBoxToggle(QString(), row.checked);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        box->setEnabled(row.enabled);
        Accessibility::setLabel(box, qs(row.checkLabel));
        // Copied for the handler below: the click may replace rows_, and a reference to the row
        // would then dangle.
        const std::string path = row.path;
        // The state to ask for is the opposite of the one in the row data, so a click on a checked
        // row requests off.
        const bool on = !row.checked;
        connect(box, &QAbstractButton::clicked, this, [this, path, on] {
            if (toggle_) toggle_(path, on);
        });
        Box* texts = VStack(Qt::AlignLeft, 3,
                            {new Text(qs(row.title), {.size = 10, .weight = FontWeight::medium}),
                             new Text(qs(row.path), {.size = 9,
                                                     .color = SorvelPalette::inkMuted,
                                                     .truncates = true,
                                                     .truncationMode = Qt::ElideMiddle,
                                                     .selectable = true})});
        // A note that gives a reason stands out in coral; any other note is muted like the path.
        if (row.note)
            texts->add(
                new Text(qs(*row.note), {.size = 10,
                                         .color = row.noteIsReason ? SorvelPalette::coralInk : SorvelPalette::inkMuted,
                                         .wraps = true}));
        // The texts take all spare width, which pushes the size to the right edge and gives a long
        // path room before it is elided in the middle.
        texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        Box* view = HStack(Qt::AlignVCenter, 10, {box, texts, new Text(qs(row.size), {.size = 10})});
        view->padding(Edges::symmetric(0, 10));
        view->setObjectName(QStringLiteral("componentRow"));
        QWidget* ruled = VStack(Qt::AlignLeft, 0, {fillWidth(view), sorvelDivider()});
        // Stores the block that holds both row and divider, so hiding an old row takes its line
        // with it.
        rowViews_.push_back(ruled);
        list_->add(fillWidth(ruled));
    }
}

void ApplicationComponents::fadeIn(QWidget* block) {
    // The qualifier is needed: the member of the same name hides the free function in this scope.
    sorvel::fadeIn(block, Animation::easeInOut(0.22), environment().sorvelReduceMotion);
}

}  // namespace sorvel
