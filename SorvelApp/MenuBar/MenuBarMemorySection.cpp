/*
 * Shows memory use, its pressure chip and a list of apps in a card whose rows are built on demand
 * and then kept. Data comes in through show(), which writes the figures, asks row() for one slot
 * per app, fills it, and blanks the slots left over. A press on a row's button goes the other way,
 * from the process stored in that slot out to quitPressed. Between calls only the spare rows and
 * the icon cache are reused, so each call has to pass the whole state.
 */
#include "SorvelApp/MenuBar/MenuBarMemorySection.h"

#include "SorvelApp/Applications/ApplicationIcon.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/MenuBar/MenuBarButton.h"
#include "SorvelApp/MenuBar/Logic/MenuBarPresenter.h"
#include "SorvelApp/MenuBar/MenuBarStorageCard.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QLabel>

#include <cmath>

namespace sorvel {

MenuBarMemorySection::MenuBarMemorySection(QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 8, parent),
      figures_(new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted})),
      chip_(new SorvelStatusChip({}, SorvelStatusChip::Tone::ready)),
      list_(new Box(Axis::vertical, Qt::AlignLeft, 8)),
      note_(new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted, .wraps = true})),
      message_(new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true})) {
    padding(12);
    background(SorvelPalette::card, Shape::rounded(12));
    border(SorvelPalette::line);
    auto* title =
        new Text(QStringLiteral("MEMORY"),
                 TextStyle{.size = 10, .weight = FontWeight::bold, .tracking = 1, .color = SorvelPalette::inkMuted});
    add(fillWidth(HStack(Qt::AlignVCenter, 6, {title, Spacer{}, figures_, chip_})));
    add(fillWidth(list_));
    add(fillWidth(note_));
    add(fillWidth(message_));
}

// Grows rows_ up to the index, so asking for slot 3 of an empty list makes four rows. The
// reference points into a vector: a later call that adds a row may move the elements, so finish
// with one row before asking for the next.
MenuBarMemorySection::Row& MenuBarMemorySection::row(std::size_t index) {
    while (rows_.size() <= index) {
        Row made{};
        made.icon = new QLabel;
        made.icon->setFixedSize(22, 22);
        made.name = new Text({}, TextStyle{.size = 12, .truncates = true});
        made.bar = new SorvelProgressBar(std::nullopt, 5, SorvelPalette::violet);
        Accessibility::setHidden(made.bar);
        made.size = new Text({}, TextStyle{.size = 11,
                                           .weight = FontWeight::medium,
                                           .design = FontDesign::monospaced,
                                           .truncates = true,
                                           .alignment = Qt::AlignRight | Qt::AlignVCenter});
        made.quit = new MenuBarButton(QStringLiteral("Quit"), false, true);
        made.box = HStack(Qt::AlignVCenter, 7, {made.icon, made.name, made.bar, made.size, made.quit});
        made.box->setFixedHeight(30);
        // Read before push_back, so it is the index this row is about to get. The handler keeps
        // that index and not a Row reference, which would dangle once the vector grows.
        const std::size_t at = rows_.size();
        connect(made.quit, &QAbstractButton::clicked, this, [this, at] {
            // The process is looked up at the click, so a reused row reports the app it shows now;
            // a slot blanked by show() holds none and does nothing.
            if (at < rows_.size() && rows_[at].process && quitPressed) quitPressed(*rows_[at].process);
        });
        list_->add(fillWidth(made.box));
        rows_.push_back(made);
    }
    return rows_[index];
}

void MenuBarMemorySection::show(const std::optional<MemoryReading>& memory, bool raised,
                                const std::vector<SorvelMenuBarProcess>& apps,
                                const std::function<bool(const SorvelMenuBarProcess&)>& quittable,
                                const std::optional<QString>& quitMessage, double textScale) {
    figures_->setText(qs(MenuBarPresenter::memoryFigures(memory)));
    auto chip = MenuBarPresenter::pressureChip(memory);
    // The wording comes from the reading, but the tone follows the caller's flag, which replaces
    // the one the presenter chose.
    chip.raised = raised;
    showChip(chip_, chip);
    for (std::size_t index = 0; index < apps.size(); ++index) {
        Row& shown = row(index);
        const SorvelMenuBarProcess& process = apps[index];
        const QString name = qs(MenuBarPresenter::appName(process.application.localizedName));
        shown.process = process;
        shown.name->setText(name);
        shown.name->setToolTip(name);
        // Fixed widths keep the columns aligned from row to row. At a text scale of 1.5 the name
        // gets 132 pixels and the size 85.5, rounded to 86.
        shown.name->setFixedWidth(static_cast<int>(std::lround(MenuBarPresenter::nameColumnWidth(textScale))));
        shown.size->setFixedWidth(static_cast<int>(std::lround(MenuBarPresenter::sizeColumnWidth(textScale))));
        shown.size->setText(qs(MenuBarPresenter::memoryBytes(process.bytes)));
        shown.bar->setFraction(MenuBarPresenter::appBarFraction(process.bytes, memory));
        // An empty std::function throws when called, so quittable must be set whenever apps has
        // entries.
        shown.quit->setEnabled(quittable(process));
        shown.quit->setAccessibleName(QStringLiteral("Quit ") + name);
        QPixmap icon;
        if (const auto& bundle = process.application.bundleURL) {
            // Icons are looked up once per bundle path and kept as long as the section lives. An
            // empty result is kept too, so it is not asked for again on each refresh.
            auto found = icons_.find(bundle->path);
            if (found == icons_.end()) found = icons_.emplace(bundle->path, applicationIcon(bundle->path, 22)).first;
            icon = found->second;
        }
        shown.icon->setPixmap(icon);
        shown.icon->setVisible(!icon.isNull());
        shown.box->setVisible(true);
    }
    // Rows beyond the new list stay built but lose their process: going from five apps to three
    // hides slots 3 and 4.
    for (std::size_t index = apps.size(); index < rows_.size(); ++index) {
        rows_[index].process.reset();
        rows_[index].box->setVisible(false);
    }
    note_->setText(qs(MenuBarPresenter::appsNote(apps.empty())));
    message_->setText(quitMessage.value_or(QString()));
    message_->setVisible(quitMessage.has_value());
}

}  // namespace sorvel
