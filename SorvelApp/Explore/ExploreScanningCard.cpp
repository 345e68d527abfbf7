/*
 * Builds a centred column of spinner, title, two progress lines and a cancel button, and fills the
 * two lines from the progress handed in. It holds no scan state: cancelling just calls the
 * function given at construction.
 */
#include "SorvelApp/Explore/ExploreScanningCard.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Explore/Logic/ExploreScreenRules.h"
#include "platform/UnicodeText.h"

#include <QtGui/QKeySequence>

namespace sorvel {

ExploreScanningCard::ExploreScanningCard(std::function<void()> cancel, QWidget* parent)
    : Box(Box::Axis::vertical, Qt::AlignHCenter, 18, parent) {
    auto* spinner = new SorvelSpinner(24, SorvelPalette::violet);
    auto* title = new Text(QStringLiteral("Getting the lay of your storage\u2026"),
                           TextStyle{.size = 20, .weight = FontWeight::medium});
    path_ = new Text({}, TextStyle{.size = 11, .truncates = true, .alignment = Qt::AlignCenter});
    counts_ = new Text({}, TextStyle{.size = 12, .alignment = Qt::AlignCenter});
    auto* button = new SorvelButton(QStringLiteral("Cancel scan"), false);
    button->setShortcut(QKeySequence(Qt::Key_Escape));
    // The function is moved into the connection because the parameter is gone by the time of a
    // click.
    connect(button, &QAbstractButton::clicked, this, [cancel = std::move(cancel)] { cancel(); });
    // The list type is spelled out because the elements differ in type and each must convert to
    // StackChild.
    for (const StackChild& child :
         std::initializer_list<StackChild>{Spacer{0}, spinner, title, path_, counts_, button, Spacer{0}})
        add(child);
    padding(30);
    background(SorvelPalette::fill);
    setAccessibleName(QStringLiteral("Scanning"));
}

void ExploreScanningCard::setProgress(const std::optional<ScanProgress>& progress) {
    path_->setVisible(progress.has_value());
    counts_->setVisible(progress.has_value());
    // The hidden lines keep their last text, which is replaced before it matters: a later report
    // sets both again.
    if (!progress) return;
    path_->setText(QString::fromStdString(UnicodeText::decodedForDisplay(progress->currentDirectory)));
    counts_->setText(QString::fromStdString(ExploreScreenRules::scanningCounts(*progress)));
}

}  // namespace sorvel
