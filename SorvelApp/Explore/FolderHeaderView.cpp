/*
 * Builds the two header rows once and refills them whenever the tree, the scanned folder, the
 * folder shown or the size mode changes. The constructor makes the lasting widgets, subscribes
 * refresh() to those four values and calls it for the first fill. Clicks leave the rows alone: a
 * segment or the back button only moves the navigation, and the changed treemap root leads back to
 * refresh(). Segment buttons last for one refresh, so pointers to them must not be kept across it.
 */
#include "SorvelApp/Explore/FolderHeaderView.h"

#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"

#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Explore/Logic/FolderHeader.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QLayout>

namespace sorvel {

namespace {

// Long paths keep their start and end.
constexpr int maximumSegmentWidth = 420;

}  // namespace

FolderHeaderView::FolderHeaderView(const ExploreServices& services, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 11, parent), services_(services) {
    auto* drive = new SymbolView("internaldrive", 11, SorvelPalette::inkMuted);
    Accessibility::setHidden(drive);
    placeholder_ = new Text(QString::fromLatin1(FolderHeader::placeholderCrumb),
                            TextStyle{.size = 11, .color = SorvelPalette::inkMuted});
    // Segments get a box of their own so that refresh() can empty it completely while the drive
    // symbol and the placeholder stay.
    crumbSegments_ = new Box(Axis::horizontal, Qt::AlignVCenter, 4);
    crumbs_ = HStack(Qt::AlignVCenter, 4, {drive, placeholder_, crumbSegments_, Spacer{0}});
    crumbs_->setAccessibleName(QStringLiteral("Breadcrumb"));

    title_ = new Text({}, TextStyle{.size = 25, .weight = FontWeight::medium, .tracking = -0.8, .truncates = true});
    sizeLine_ = new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted});
    // "Back" with its arrow, at the row's end.
    back_ = new PlainButton(
        HStack(Qt::AlignVCenter, 4,
               {new SymbolView("arrow.up", 12, SorvelPalette::violet),
                new Text(QStringLiteral("Back"),
                         TextStyle{.size = 12, .weight = FontWeight::medium, .color = SorvelPalette::violet})}));
    back_->setToolTip(QStringLiteral("Go to the parent folder"));
    Accessibility::setLabel(back_, QStringLiteral("Go to parent folder"));
    connect(back_, &QAbstractButton::clicked, this, [this] { services_.navigation.zoomOut(); });
    Box* titleRow = HStack(Qt::AlignVCenter, 10, {VStack(Qt::AlignLeft, 5, {title_, sizeLine_}), Spacer{0}, back_});

    add(fillWidth(crumbs_));
    add(fillWidth(titleRow));

    Observe::changes(this, services_.session.store, services_.session.scanRootID, services_.navigation.treemapRootID,
                     services_.navigation.sizeMode, [this] { refresh(); });
    refresh();
}

void FolderHeaderView::refresh() {
    ScanSession& session = services_.session;
    const NodeStore* store = session.store.get().get();
    const auto crumbs =
        FolderHeader::breadcrumb(store, session.scanRootID.get(), services_.navigation.treemapRootID.get());

    // Deferred deletion, because a refresh can follow from a click on one of these very buttons,
    // whose signal has to finish first.
    for (SorvelLinkButton* button : segments_) button->deleteLater();
    segments_.clear();
    // takeAt hands over the layout item but not its widget, so each is disposed of separately.
    // Asking again for a segment button's deletion is harmless in Qt; the chevrons are in no list
    // and are reached only here.
    while (QLayoutItem* item = crumbSegments_->stackLayout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    placeholder_->setVisible(crumbs.empty());
    crumbSegments_->setVisible(!crumbs.empty());
    for (const BreadcrumbSegment& segment : crumbs) {
        if (segment.chevronBefore) {
            auto* chevron = new SymbolView("chevron.right", 8, SorvelPalette::inkMuted);
            Accessibility::setHidden(chevron);
            crumbSegments_->add(chevron);
        }
        const QString label = QString::fromStdString(segment.label);
        auto* button = new SorvelLinkButton(label);
        // Measured in the button's own label font. A label that fits comes back unchanged and gets
        // no tooltip: one 300 pixels wide stays whole, one 600 wide loses its middle to fit 420.
        const QString shown = QFontMetrics(button->labelFont()).elidedText(label, Qt::ElideMiddle, maximumSegmentWidth);
        if (shown != label) {
            button->setText(shown);
            button->setToolTip(label);
        }
        button->setEnabled(segment.enabled);
        Accessibility::setLabel(button, QString::fromStdString(segment.accessibilityLabel));
        // Copied because the click comes long after this loop's segment is gone.
        const NodeID id = segment.id;
        connect(button, &QAbstractButton::clicked, this,
                [this, id] { FolderHeader::goToFolder(services_.navigation, id); });
        crumbSegments_->add(button);
        segments_.push_back(button);
    }

    title_->setText(
        QString::fromStdString(FolderHeader::currentFolderName(store, services_.navigation.treemapRootID.get())));
    const auto line =
        FolderHeader::sizeLine(store, services_.navigation.treemapRootID.get(), services_.navigation.sizeMode.get());
    // Without a size line the label is emptied as well as hidden, so sizeLine() does not keep the
    // previous folder's figures.
    sizeLine_->setVisible(line.has_value());
    sizeLine_->setText(line ? QString::fromStdString(*line) : QString());
    back_->setVisible(services_.navigation.canZoomOut());
}

}  // namespace sorvel
