/*
 * Runs an inspection of launch configuration files on request and shows its result. A click just
 * starts the controller; the outcome comes back through its observed `snapshot` and `inspecting`
 * values, whose changes call refresh(), which hands a present snapshot to showSnapshot(). Folder
 * and file blocks are kept between results and refilled by position. The Login Items button works
 * apart from this path and shows a message when the settings did not open.
 */
#include "SorvelApp/Vitals/StartupInspectionView.h"

#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Vitals/Logic/StartupInspectionController.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Vitals/Logic/StartupInspectionPresenter.h"
#include "platform/DateFormatter.h"

namespace sorvel {

namespace {

// Makes an empty text to be filled later. Leaving out `color` gives the muted ink, while passing
// std::nullopt sets no colour, which sets an entry's title apart from the lines below it.
Text* smallText(double size, std::optional<FontWeight> weight = std::nullopt, bool selectable = false,
                std::optional<DynamicColor> color = SorvelPalette::inkMuted) {
    return new Text({},
                    TextStyle{.size = size, .weight = weight, .color = color, .wraps = true, .selectable = selectable});
}

std::string inspectedDate(std::chrono::system_clock::time_point date) {
    static const DateFormatter formatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::standard);
    return formatter.string(date);
}

}  // namespace

// Builds the widgets first and fills in the state last. The controller and telemetry are held by
// reference, so both must outlive the view.
StartupInspectionView::StartupInspectionView(Services services, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 14, parent),
      services_(std::move(services)),
      inspect_(new SorvelButton(qs(StartupInspectionPresenter::buttonTitle(false)), false)),
      loginItems_(new SorvelButton(qs(StartupInspectionPresenter::openLoginItems), false)),
      progress_(HStack(
          Qt::AlignVCenter, 8,
          {new SorvelSpinner(12, SorvelPalette::inkMuted),
           new Text(qs(StartupInspectionPresenter::progress), TextStyle{.size = 11, .color = SorvelPalette::inkMuted}),
           Spacer{}})),
      snapshotBlock_(new Box(Axis::vertical, Qt::AlignLeft, 14)),
      dateLine_(new Text({}, TextStyle{.size = 11, .weight = FontWeight::medium, .wraps = true})),
      coverageList_(new Box(Axis::vertical, Qt::AlignLeft, 14)),
      empty_(new Text(qs(StartupInspectionPresenter::empty), TextStyle{.size = 11, .wraps = true})),
      entryList_(new Box(Axis::vertical, Qt::AlignLeft, 10)) {
    inspect_->setToolTip(qs(StartupInspectionPresenter::inspectTip));
    connect(inspect_, &QAbstractButton::clicked, this, [this] { services_.controller.runInspection(); });
    connect(loginItems_, &QAbstractButton::clicked, this, [this] { openLoginItemsSettings(); });

    auto* title =
        new Text(qs(StartupInspectionPresenter::title), TextStyle{.size = 14, .weight = FontWeight::semibold});
    add(fillWidth(HStack(
        Qt::AlignVCenter, 8,
        {new SymbolView("power", 14, std::nullopt, FontWeight::semibold), title, Spacer{}, inspect_, loginItems_})));
    auto* description = smallText(11);
    description->setText(qs(StartupInspectionPresenter::description));
    add(description);
    add(progress_);
    fillWidth(snapshotBlock_);
    fillWidth(coverageList_);
    fillWidth(entryList_);
    snapshotBlock_->add(dateLine_);
    snapshotBlock_->add(coverageList_);
    snapshotBlock_->add(empty_);
    snapshotBlock_->add(entryList_);
    add(snapshotBlock_);
    auto* disclaimer = smallText(11);
    disclaimer->setText(qs(StartupInspectionPresenter::disclaimer));
    add(disclaimer);

    Observe::changes(this, services_.controller.snapshot, services_.controller.inspecting, [this] { refresh(); });
    // Shows what the controller already holds, such as a snapshot taken before this view was
    // built, without waiting for a change.
    refresh();
}

// Reads the two values separately: a snapshot still held during a new inspection stays on show
// under the progress line, with the button reading Refresh but disabled. Without a snapshot the
// whole result block is hidden.
void StartupInspectionView::refresh() {
    const auto& snapshot = *services_.controller.snapshot;
    const bool inspecting = *services_.controller.inspecting;
    inspect_->setText(qs(StartupInspectionPresenter::buttonTitle(snapshot.has_value())));
    inspect_->setEnabled(!inspecting);
    progress_->setVisible(inspecting);
    snapshotBlock_->setVisible(snapshot.has_value());
    if (snapshot) showSnapshot(*snapshot);
}

// Reuses blocks by position. With 5 entries and then 2, no block is made, blocks 0 and 1 get new
// texts and 2 to 4 are hidden; 6 entries after that add one block. The lists may therefore be
// longer than the snapshot, never shorter once their loops have run.
void StartupInspectionView::showSnapshot(const StartupSnapshot& snapshot) {
    dateLine_->setText(qs(StartupInspectionPresenter::dateLine(snapshot, inspectedDate)));
    while (coverage_.size() < snapshot.coverage.size()) {
        CoverageBlock block{nullptr, smallText(11, FontWeight::semibold), smallText(10, std::nullopt, true),
                            smallText(10)};
        block.block = fillWidth(VStack(Qt::AlignLeft, 3, {block.title, block.path, block.message}));
        coverageList_->add(block.block);
        coverage_.push_back(block);
    }
    for (std::size_t i = 0; i < coverage_.size(); ++i) {
        coverage_[i].block->setVisible(i < snapshot.coverage.size());
        // There is no record to read past the snapshot's end; the hidden block keeps its old
        // texts.
        if (i >= snapshot.coverage.size()) continue;
        const StartupCoverage& record = snapshot.coverage[i];
        coverage_[i].title->setText(QString::fromStdString(record.folder.title));
        coverage_[i].path->setText(QString::fromStdString(record.folder.path));
        coverage_[i].message->setText(QString::fromStdString(record.message));
    }
    // Depends on the entries alone, so an inspection that found no files still shows its folders'
    // coverage above this message.
    empty_->setVisible(snapshot.entries.empty());
    while (entries_.size() < snapshot.entries.size()) {
        EntryBlock block{nullptr, smallText(12, FontWeight::medium, true, std::nullopt),
                         smallText(10, std::nullopt, true), smallText(10)};
        // The divider sits inside the block, so hiding an unused entry hides its line too.
        block.block = fillWidth(
            VStack(Qt::AlignLeft, 10,
                   {fillWidth(VStack(Qt::AlignLeft, 3, {block.title, block.place, block.note})), sorvelDivider()}));
        entryList_->add(block.block);
        entries_.push_back(block);
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].block->setVisible(i < snapshot.entries.size());
        if (i >= snapshot.entries.size()) continue;
        const StartupEntry& entry = snapshot.entries[i];
        entries_[i].title->setText(qs(StartupInspectionPresenter::entryTitle(entry)));
        entries_[i].place->setText(qs(StartupInspectionPresenter::entryPlace(entry)));
        entries_[i].note->setText(QString::fromStdString(entry.note));
    }
}

void StartupInspectionView::openLoginItemsSettings() {
    // Tracked before the outcome is known, so an opening that fails counts as well.
    services_.telemetry.trackFeatureAction(SorvelFeature::activity, TelemetryAction::loginItems);
    // The button is the context because the answer places its message there: if the button goes
    // first, the answer is dropped.
    services_.openURL(StartupInspectionPresenter::loginItemsURL, loginItems_, [this](bool opened) {
        if (!opened)
            DesktopOpening::sayNotOpened(loginItems_,
                                         DesktopOpening::systemSettingsText(QStringLiteral("Login Items")));
    });
}

std::vector<std::vector<QString>> StartupInspectionView::shownEntries() const {
    std::vector<std::vector<QString>> shown;
    for (const auto& entry : entries_) {
        // isHidden() tells whether showSnapshot() hid this block, not whether it can be seen, so
        // the result holds while the window is not shown.
        if (entry.block->isHidden()) continue;
        shown.push_back({entry.title->text(), entry.place->text(), entry.note->text()});
    }
    return shown;
}

}  // namespace sorvel
