/*
 * Shows the controller's state and sends clicks back to it. The button handlers only call the
 * controller; the screen changes when its published values do, through refresh for controls and
 * ticks and refreshPairs for the list. Rows come from a pool that grows but does not shrink, with
 * the first shown_ of them in use. updatePreviews compares each preview's place with the scroll
 * viewport, and runs after scrolling, resizing, showing and a change of pairs.
 */
#include "SorvelApp/Duplicates/SimilarPhotosView.h"

#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Duplicates/SimilarPairRow.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtCore/QTimer>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

SimilarPhotosView::SimilarPhotosView(SimilarPhotosController& controller, Running running, QWidget* parent)
    : View(parent), controller_(controller) {
    setObjectName(QStringLiteral("similarPhotos"));
    choose_ = new SorvelButton(QStringLiteral("Choose photo folder…"), true);
    cancel_ = new SorvelButton(QStringLiteral("Cancel analysis"), false);
    folderName_ = new Text(
        QString(),
        TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .truncates = true, .truncationMode = Qt::ElideMiddle});
    connect(choose_, &QAbstractButton::clicked, this, [this] { controller_.chooseFolder(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { controller_.cancelAnalysis(); });
    auto* controls = HStack(Qt::AlignVCenter, 8, {choose_, cancel_, fillWidth(folderName_)});

    auto* bar = new SorvelProgressBar(std::nullopt, 6, SorvelPalette::violet);
    auto* comparing = new Text(QStringLiteral("Comparing photos on this Mac…"),
                               TextStyle{.size = 12, .color = SorvelPalette::inkMuted});
    progress_ = VStack(Qt::AlignLeft, 6, {comparing, fillWidth(bar)});
    progress_->setAccessibleName(QStringLiteral("Comparing photos on this Mac…"));

    status_ = new Text(QString(), TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});

    rows_ = VStack(Qt::AlignLeft, 16, {});
    // The spacer takes the leftover height, so a short list stays at the top.
    auto* list = VStack(Qt::AlignLeft, 0, {fillWidth(rows_), Spacer{}});
    scroll_ = new ScrollView(list);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePreviews(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(controls);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addWidget(scroll_, 1);

    // Ticks and messages need only this light refresh. The list has an observer of its own below,
    // so a tick does not set every row again.
    Observe::changes(this, controller_.folder, controller_.comparing, controller_.selected, controller_.message,
                     controller_.analysis, [this] { refresh(); });
    // These flags can change whether an operation runs without any change in the controller's
    // values, and the buttons and boxes would then keep an outdated enabled state.
    Observe::changes(this, running.cleanupBusy, running.isScanning, running.duplicateBusy, [this] { refresh(); });
    Observe::changes(this, controller_.analysis, [this] { refreshPairs(); });
    // The first fill, from whatever the controller already holds, such as a finished analysis.
    refresh();
    refreshPairs();
}

SimilarPhotosView::~SimilarPhotosView() = default;

void SimilarPhotosView::showEvent(QShowEvent* event) {
    View::showEvent(event);
    // Hiding stopped the unfinished loads, so those in view start again here.
    updatePreviews();
}

void SimilarPhotosView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    updatePreviews();
}

void SimilarPhotosView::hideEvent(QHideEvent* event) {
    // Leaving the section ends a running comparison; its own ending releases the lock.
    controller_.cancelAnalysis();
    // Done here because updatePreviews returns early for a hidden view and would leave these loads
    // running.
    for (SimilarPairRow* row : pool_)
        for (int index = 0; index < 2; ++index) row->column(index).preview->setInView(false, controller_);
    View::hideEvent(event);
}

std::vector<SimilarPairRow*> SimilarPhotosView::shownRows() const {
    // shown_ cannot exceed the pool's size, since refreshPairs grows the pool before setting it.
    return {pool_.begin(), pool_.begin() + std::ptrdiff_t(shown_)};
}

void SimilarPhotosView::refresh() {
    const bool comparing = controller_.comparing.get();
    choose_->setEnabled(!controller_.operationRunning());
    cancel_->setVisible(comparing);
    progress_->setVisible(comparing);
    const auto& folder = controller_.folder.get();
    folderName_->setVisible(folder.has_value());
    if (folder) {
        folderName_->setText(qs(folder->lastPathComponent()));
        // The label holds just the folder's last component and may be shortened in the middle, so
        // the full path goes here.
        folderName_->setToolTip(qs(folder->path));
        folderName_->setAccessibleName(qs("Photo folder: " + folder->path));
    }
    status_->setText(qs(controller_.message.get()));
    // Rows past shown_ are hidden and still hold an old pair, so they are left alone.
    for (std::size_t index = 0; index < shown_; ++index) pool_[index]->refresh();
}

void SimilarPhotosView::refreshPairs() {
    const auto& analysis = controller_.analysis.get();
    // No analysis counts as zero pairs, which hides the whole pool.
    const std::size_t count = analysis ? analysis->pairs.size() : 0;
    // With five rows in the pool and three pairs, rows 0 to 2 are filled and 3 and 4 hidden; seven
    // pairs later would add two rows.
    while (pool_.size() < count) {
        pool_.push_back(new SimilarPairRow(controller_));
        rows_->add(fillWidth(pool_.back()));
    }
    for (std::size_t index = 0; index < pool_.size(); ++index) {
        const bool used = index < count;
        if (used) pool_[index]->setPair(analysis->pairs[index]);
        pool_[index]->setVisible(used);
    }
    shown_ = count;
    // The rows have their places once the layout has run.
    QTimer::singleShot(0, this, [this] { updatePreviews(); });
}

void SimilarPhotosView::updatePreviews() {
    if (!isVisible()) return;
    const QRect viewport = scroll_->viewport()->rect();
    // Covers the whole pool, not just the rows in use, so that a row dropped from the list has its
    // loads stopped.
    for (std::size_t index = 0; index < pool_.size(); ++index) {
        SimilarPairRow* row = pool_[index];
        for (int column = 0; column < 2; ++column) {
            SimilarPhotoPreview* preview = row->column(column).preview;
            // In viewport coordinates, a 180-high preview at y = -200 lies wholly above the top
            // and does not load; at -100 its lower 80 still show, and it does.
            const QRect area(preview->mapTo(scroll_->viewport(), QPoint(0, 0)), preview->size());
            const bool inView = index < shown_ && row->isVisible() && viewport.intersects(area);
            preview->setInView(inView, controller_);
        }
    }
}

}  // namespace sorvel
