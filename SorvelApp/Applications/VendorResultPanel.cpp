/*
 * Shows the outcome of a vendor's uninstall and, once there is a list, the data that may have
 * stayed behind. The constructor builds the fixed part of the card, and display() updates it from
 * the app, the result and the optional list. One button serves two purposes: the stored result
 * decides at the click whether it checks again or reviews leftovers. The list is rebuilt only when
 * it differs from the one shown last, so repeated calls to display() leave its rows alone.
 * Everything the user can press is forwarded to the owner's actions.
 */
#include "SorvelApp/Applications/VendorResultPanel.h"

#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

namespace sorvel {

VendorResultPanel::VendorResultPanel(Actions actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 12, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("vendorResult"));
    title_ = new Text({}, {.size = 12, .weight = FontWeight::semibold});
    message_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    check_ = new SorvelButton({}, false);
    connect(check_, &QAbstractButton::clicked, this, [this] {
        // The result is read at the click, and display() sets it together with the button's title,
        // so title and action agree. Both choices are members of the same type, so the reference
        // binds to one of them without a copy.
        const auto& act = result_ == VendorUninstallResult::removed ? actions_.review : actions_.check;
        if (act) act();
    });
    dismiss_ = new SorvelButton(QStringLiteral("Dismiss"), false);
    connect(dismiss_, &QAbstractButton::clicked, this, [this] {
        if (actions_.dismiss) actions_.dismiss();
    });
    Box* texts = VStack(Qt::AlignLeft, 4, {title_, message_});
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    add(fillWidth(HStack(Qt::AlignVCenter, 12, {texts, check_, dismiss_})));
    remaining_ = VStack(Qt::AlignLeft, 6, {});
    // The section starts hidden to match shownRemaining_, which starts as nullopt.
    remaining_->hide();
    add(fillWidth(remaining_));
    padding(16);
    background(SorvelPalette::card, Shape::rounded(14));
}

// No list and an empty list differ: nullopt hides the section, while an empty vector shows it with
// a sentence saying that nothing remains.
void VendorResultPanel::display(const InstalledApplication& app, VendorUninstallResult result, bool checking,
                                const std::optional<std::vector<FileURL>>& remaining) {
    result_ = result;
    title_->setText(qs(ApplicationDetail::vendorTitle(app)));
    message_->setText(qs(ApplicationDetail::vendorMessage(result)));
    check_->setText(qs(ApplicationDetail::vendorCheckTitle(result, checking)));
    // A running check blocks a second one, but not the review of leftovers. Present with checking
    // gives a disabled button; removed with checking gives an enabled one.
    check_->setEnabled(result == VendorUninstallResult::removed || !checking);
    remaining_->setVisible(remaining.has_value());
    // Stops here when the list is unchanged, which keeps the rows and the place the user has
    // scrolled to. The texts, the button and the visibility are set above this line because they
    // can change while the list does not.
    if (remaining == shownRemaining_) return;
    shownRemaining_ = remaining;
    // Direct children are enough, since deleting a widget deletes what is inside it. Deletion is
    // put off to the event loop, so a widget whose signal led here outlives its own handler;
    // hiding it first takes it off the card at once.
    for (QWidget* child : remaining_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // With nullopt the old rows are gone and the section is hidden, so nothing is built.
    if (!remaining) return;
    remaining_->add(
        new Text(QStringLiteral("Remaining app data · inspection only"), {.size = 12, .weight = FontWeight::semibold}));
    remaining_->add(new Text(QStringLiteral("These are the associated locations identified before opening the "
                                            "uninstaller. Some may contain settings you chose to keep. Shared vendor "
                                            "files are excluded; nothing here is selected for deletion."),
                             {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    if (remaining->empty()) {
        remaining_->add(new Text(qs(ApplicationDetail::noRemainingText),
                                 {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
        return;
    }
    Box* rows = VStack(Qt::AlignLeft, 6, {});
    for (const auto& url : *remaining) {
        auto* path = new Text(qs(url.path), {.size = 10, .truncates = true, .truncationMode = Qt::ElideMiddle});
        // The row shortens a long path in the middle, and the tooltip gives it in full.
        path->setToolTip(qs(url.path));
        path->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* reveal = new SorvelButton(QStringLiteral("Show in Finder"), false);
        // The buttons all read the same, so the spoken label adds the file's name to tell them
        // apart.
        Accessibility::setLabel(reveal, qs("Show " + url.lastPathComponent() + " in Finder"));
        // The url is captured by value, because the caller's list may be gone by the time of a
        // click.
        connect(reveal, &QAbstractButton::clicked, this, [this, url] {
            if (actions_.reveal) actions_.reveal(url);
        });
        rows->add(fillWidth(HStack(Qt::AlignVCenter, 8, {path, reveal})));
    }
    auto* scroll = new ScrollView(rows);
    // The height is capped so that a long list scrolls inside the card and does not push the rest
    // of the pane away.
    scroll->setMaximumHeight(110);
    remaining_->add(fillWidth(scroll));
}

}  // namespace sorvel
