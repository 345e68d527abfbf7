/*
 * Shows one page at a time for the current phase: choosing apps, waiting for them to quit, or
 * cleaning. User actions, timer ticks and observed changes lead to rebuild, which makes a whole
 * new page from inputs_, keptOpen_ and shown_ and then drops the old one; cleaning progress alone
 * is written into the existing widgets. Because widgets don't survive a rebuild, what a transition
 * needs from the page before is kept in members such as looks_, shownTickedBytes_ and
 * shownTotalBytes_. Button and key handlers pass decisions to the callbacks or to the quit
 * controller, and the phase comes back through setPhase.
 */
#include "SorvelApp/Home/QuitAndClean/QuitCleanSheet.h"

#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelHatch.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelSheet.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/QuitAndClean/QuitCleanBar.h"
#include "SorvelApp/Home/Logic/QuitAndClean/QuitCleanChoice.h"
#include "SorvelApp/Home/Logic/QuitAndClean/QuitCleanWait.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/ClipShape.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Reveal.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGridLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorvel {

namespace {

Text* sheetText(const std::string& value, TextStyle style) { return new Text(qs(value), style); }

// Monospaced digits share one width, so an amount doesn't jitter while countTo runs through its
// values.
TextStyle digits(double size, FontWeight weight, std::optional<DynamicColor> color = std::nullopt) {
    return {.size = size, .weight = weight, .design = FontDesign::monospaced, .color = color};
}

// A list box: rows without spacing, a divider line above every row but the first, on a rounded card.
Box* listBox(const std::vector<QWidget*>& rows, const QString& name) {
    auto* list = VStack(Qt::AlignLeft, 0, {});
    bool first = true;
    for (auto* row : rows) {
        if (!first) list->add(fillWidth(sorvelDivider(SorvelPalette::divider)));
        list->add(fillWidth(row));
        first = false;
    }
    list->background(SorvelPalette::card, Shape::rounded(14))->border(SorvelPalette::softLine);
    // A row's own background (an amber one) keeps to the rounded corners.
    clipShape(list, Shape::rounded(14));
    Accessibility::setLabel(list, name);
    return list;
}

// The legend's key to QuitCleanBar: the tones here must match the ones its layOut uses, with the
// hatch for the kept part.
QWidget* swatch(QuitCleanChoice::Swatch kind) {
    QWidget* made = nullptr;
    if (kind == QuitCleanChoice::Swatch::kept) {
        made = new SorvelHatch(SorvelHatch::Tone::lavender);
    } else {
        auto* box = new Box(Box::Axis::horizontal, {}, 0);
        box->background(kind == QuitCleanChoice::Swatch::ready ? SorvelPalette::violetFill : SorvelPalette::coralFill,
                        Shape::rounded(2));
        made = box;
    }
    made->setFixedSize(8, 8);
    Accessibility::setHidden(made);
    return made;
}

// There is no default case, so a compiler that warns about switches can point out a new
// enumerator. The muted colour is the shared way out.
DynamicColor colourOf(QuitCleanWait::Colour colour) {
    switch (colour) {
    case QuitCleanWait::Colour::amber: return SorvelPalette::amber;
    case QuitCleanWait::Colour::green: return SorvelPalette::green;
    case QuitCleanWait::Colour::inkMuted: break;
    }
    return SorvelPalette::inkMuted;
}

// An app that is quitting and one that is saving get the same dot; only the row's status line can
// tell them apart.
SorvelStepState dotOf(HomeQuitCopy::RowStatus status) {
    switch (status) {
    case HomeQuitCopy::RowStatus::quit: return SorvelStepState::done;
    case HomeQuitCopy::RowStatus::waiting: return SorvelStepState::wait;
    case HomeQuitCopy::RowStatus::quitting:
    case HomeQuitCopy::RowStatus::saving: break;
    }
    return SorvelStepState::now;
}

// Used for the tint of the cleaning page's eyebrow, so that it takes the text colour of a status
// chip with the matching tone.
SorvelStatusChip::Tone chipToneOf(HomeQuitCopy::Tone tone) {
    switch (tone) {
    case HomeQuitCopy::Tone::done: return SorvelStatusChip::Tone::ready;
    case HomeQuitCopy::Tone::partial: return SorvelStatusChip::Tone::attention;
    case HomeQuitCopy::Tone::none: break;
    }
    return SorvelStatusChip::Tone::violet;
}

}  // namespace

QuitCleanSheet::QuitCleanSheet(Inputs inputs, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("quit-clean-sheet"));
    // The sheet needs keyboard focus of its own for keyPressEvent to receive Escape and Enter.
    setFocusPolicy(Qt::StrongFocus);
    ticks_ = new QTimer(this);
    // The waiting page depends on the time since the quit began, which sends no signal of its own,
    // so it is built again twice a second. rebuild starts this timer for the quitting phase and
    // stops it for the others.
    ticks_->setInterval(500);
    connect(ticks_, &QTimer::timeout, this, [this] { catchUp(); });
    held_ = new QTimer(this);
    // One delayed retry for catchUp while a mouse button is down.
    held_->setSingleShot(true);
    held_->setInterval(50);
    connect(held_, &QTimer::timeout, this, [this] { catchUp(); });
    // The choose page is left alone here: it is made from the prompt and keptOpen_, not from these
    // values, and a rebuild would needlessly replace the check boxes under the user's pointer.
    Observe::changes(this, inputs_.quit.openDuringQuit, inputs_.quit.skippedDuringQuit, inputs_.cleanup.busy,
                     inputs_.cleanup.cancellationRequested, [this] {
                         if (!inputs_.phase.isChoose()) catchUp();
                     });
    // Progress comes for every location checked: its bar and line are drawn once a turn, not once a location.
    Observe::coalesced(this, inputs_.cleanup.progress, [this] {
        if (!inputs_.phase.isChoose()) catchUp();
    });
    rebuild();
}

void QuitCleanSheet::setPhase(QuitCleanPhase phase) {
    // An equal phase returns before any work, so the caller may pass the current phase again
    // without restarting a page or its entrance.
    if (phase == inputs_.phase) return;
    inputs_.phase = std::move(phase);
    rebuild();
}

void QuitCleanSheet::catchUp() {
    // A page built again between a button's press and its release would drop the click: wait for the release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // The retry runs catchUp again, which arms the timer once more if the button is still
        // held. Calling start on a running timer restarts it, so many changes during one press end
        // in a single pending rebuild. The button state is that of the whole application, not just
        // of this sheet.
        held_->start();
        return;
    }
    rebuild();
}

void QuitCleanSheet::setKeptOpen(std::set<std::int32_t> keptOpen) {
    keptOpen_ = std::move(keptOpen);
    // This rebuild does not wait as catchUp does, because it is called from click handlers, which
    // run after the release.
    rebuild();
}

// The key names the same row across two builds and the look names its state. If "choose-412" was
// "quits" in the last build and is "stays" now, a picture of the old row fades out over the new
// one; with an equal look nothing moves. It must run while rebuild is making a page, since
// previousLooks_ is empty at other times.
void QuitCleanSheet::follow(QWidget* row, const std::string& key, const std::string& look, const Animation& animation) {
    const auto before = previousLooks_.find(key);
    const bool reduceMotion = environment().sorvelReduceMotion;
    // The old row is held by a QPointer, which turns null if the widget has been destroyed, so the
    // picture is taken only from a row that still exists.
    if (!reduceMotion && before != previousLooks_.end() && before->second.look != look && before->second.row)
        fadeOutSnapshot(row, before->second.row->grab(), animation, reduceMotion);
    // Recorded even when nothing fades, as the next build compares against it.
    looks_[key] = Look{look, row};
}

// Opening builds the page first and then animates the list; closing animates the list that is
// there and builds the page afterwards. showBackground_ changes at once in both directions, so a
// rebuild from elsewhere during the closing already leaves the list out.
void QuitCleanSheet::toggleBackground() {
    showBackground_ = !showBackground_;
    if (showBackground_) {
        // Set for this one build only. Later builds with the list open, for instance after a check
        // box is clicked, show it at full height without playing the opening again.
        expanding_ = true;
        rebuild();
        expanding_ = false;
        return;
    }
    // The list closes first; the page follows once it is shut.
    auto* reveal = qobject_cast<Reveal*>(stayOpenList_.data());
    // The pointer is null when the page with the list is gone; then there is nothing to close and
    // the page is simply built again.
    if (reveal == nullptr) return rebuild();
    reveal->animateTo(0, Animation::easeInOut(0.22), environment().sorvelReduceMotion, [this] { rebuild(); });
}

void QuitCleanSheet::rebuild() {
    const std::size_t phase = inputs_.phase.value.index();
    // shownPhase_ is empty before the first page, so that build counts as entering too. The index
    // tells the kinds of phase apart, not their contents: a cleaning phase with another finish is
    // not an entry.
    const bool entering = shownPhase_ != phase;
    // The cleaning page is built once per finish; new progress changes its texts, bar and button in place.
    const auto* cleaning = inputs_.phase.asCleaning();
    // Updating in place needs the same finish and a title widget that still exists. A different
    // finish has different fixed texts, so it falls through to a full build.
    if (cleaning && !entering && cleaning_ && cleaning_->phase == *cleaning && cleaning_->title) {
        showCleaningProgress();
        return;
    }
    // Dropped before the page it points into is replaced; cleaningPage fills it again.
    cleaning_.reset();
    // The looks of the last build become the ones to compare with, and looks_ starts empty for
    // follow to fill. Rows that no longer appear fall out this way.
    previousLooks_ = std::exchange(looks_, {});
    // Rows of different phases are not compared, since the whole page fades in instead.
    if (entering) previousLooks_.clear();
    QWidget* page = nullptr;
    if (const auto* quitting = inputs_.phase.asQuitting()) {
        page = quittingPage(*quitting);
        // Starting a running timer would begin its interval again, so builds caused by news closer
        // together than 500 ms would keep pushing the next tick away.
        if (!ticks_->isActive()) ticks_->start();
    } else {
        ticks_->stop();
        if (cleaning) {
            page = cleaningPage(*cleaning);
        } else {
            page = choosePage();
        }
    }
    // The old page goes only after the new one is built, because follow takes pictures of its
    // rows. It is hidden at once but deleted later: this code often runs inside the clicked signal
    // of a button on that very page, and deleting the button there would destroy it in the middle
    // of its own signal.
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = page;
    add(fillWidth(page));
    // The old rows are about to be deleted and have served their purpose.
    previousLooks_.clear();
    // A new phase eases in; the cleaning page brings its own entrance.
    if (entering && shownPhase_ && !inputs_.phase.asCleaning())
        fadeIn(page, Animation::easeInOut(0.22), environment().sorvelReduceMotion);
    // Set last, because cleaningPage and the fade above still compare with the phase shown before.
    shownPhase_ = phase;
}

// A changed total counts from the one shown before to the new one.
void QuitCleanSheet::countTo(Text* label, std::int64_t bytes, bool reduceMotion) {
    // The new total is stored before the count starts. A page built again halfway through thus
    // finds an equal value and shows the final total at once. The very first total has nothing to
    // count from and stays as it is.
    const std::optional<std::int64_t> before = std::exchange(shownTotalBytes_, bytes);
    if (!before || *before == bytes || reduceMotion) return;
    // The label owns the animation and is also the context of the connection, so both end with the
    // page.
    auto* count = new QVariantAnimation(label);
    count->setDuration(300);
    count->setEasingCurve(QEasingCurve::OutCubic);
    // Qt interpolates doubles, not 64-bit integers; byte counts stay exact in a double.
    count->setStartValue(static_cast<double>(*before));
    count->setEndValue(static_cast<double>(bytes));
    // The label was made with the new total, so it is set back to the old one before the count
    // begins.
    label->setText(qs(sharedByteCountFormatter().string(*before)));
    QObject::connect(count, &QVariantAnimation::valueChanged, label, [label](const QVariant& value) {
        label->setText(qs(sharedByteCountFormatter().string(std::llround(value.toDouble()))));
    });
    count->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* QuitCleanSheet::choosePage() {
    // Holds what follows from the prompt and the apps kept open; the page takes its texts, rows
    // and amounts from it. The prompt pointer is dereferenced here and in quittingPage, so it must
    // be set in both phases.
    const QuitCleanChoice choice(*inputs_.prompt, keptOpen_);
    const bool reduceMotion = environment().sorvelReduceMotion;
    auto* page = VStack(Qt::AlignLeft, 16, {});
    page->setObjectName(QStringLiteral("quit-clean-choose"));

    // The summary panel: the total, the bar and its legend.
    auto* totalText = sheetText(choice.total(), digits(18, FontWeight::bold));
    totalText->setObjectName(QStringLiteral("quit-clean-total"));
    // Counts the ready bytes plus those of the ticked apps; kept bytes are not part of this
    // cleanup.
    countTo(totalText, SaturatingMath::addBytes(choice.readyBytes(), choice.tickedBytes()), reduceMotion);
    auto* totalRow = HStack(
        Qt::AlignBottom, 8,
        {sheetText("This cleanup", {.size = 12, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted}),
         Spacer{}, totalText});
    Accessibility::setLabel(totalRow, qs("This cleanup " + choice.total()));
    auto* legend = HStack(Qt::AlignVCenter, 16, {});
    for (const auto& item : choice.legend()) {
        auto* entry =
            HStack(Qt::AlignVCenter, 6,
                   {swatch(item.swatch), sheetText(item.label, {.size = 11, .color = SorvelPalette::inkMuted}),
                    sheetText(item.amount, digits(11, FontWeight::semibold, SorvelPalette::ink))});
        Accessibility::setLabel(entry, qs(item.label + " " + item.amount));
        legend->add(entry);
    }
    legend->addSpacer();
    // The bar slides from what the page before showed.
    auto* bar = new QuitCleanBar(choice.readyBytes(), shownTickedBytes_.value_or(choice.tickedBytes()),
                                 choice.keptBytes(), reduceMotion);
    bar->setCounts(choice.readyBytes(), choice.tickedBytes(), choice.keptBytes());
    shownTickedBytes_ = choice.tickedBytes();
    page->add(fillWidth(new SorvelSheetPanel({fillWidth(totalRow), fillWidth(bar), fillWidth(legend)})));

    page->add(fillWidth(new SorvelSheetTitle(qs(choice.title()), qs(QuitCleanChoice::detail()))));

    // The apps to quit.
    auto* header = HStack(Qt::AlignBottom, 4,
                          {sheetText("Apps to quit", {.size = 12, .weight = FontWeight::semibold}),
                           sheetText(choice.countLine(), {.size = 12, .color = SorvelPalette::inkMuted})});
    auto* link = SorvelLinkButton::textLink(qs(choice.linkTitle()), SorvelPalette::violet, 12);
    // The set to switch to is worked out now and captured. It can't go stale, because setKeptOpen
    // builds the page and its link again after each change.
    connect(link, &QAbstractButton::clicked, this, [this, kept = choice.afterLink()] { setKeptOpen(kept); });
    std::vector<QWidget*> rows;
    for (const auto& row : choice.rows()) {
        auto* toggle = new SorvelCheckBoxToggle(QString(), row.willQuit);
        toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const auto muted = row.willQuit ? SorvelPalette::ink : SorvelPalette::inkMuted;
        auto* face = HStack(
            Qt::AlignVCenter, 12,
            {toggle, new SorvelAppTile(qs(row.name), std::nullopt, 28, !row.willQuit),
             sheetText(row.name, {.size = 13, .weight = FontWeight::semibold, .color = muted, .truncates = true}),
             Spacer{}});
        if (!row.willQuit) {
            auto* chip = new Box(Box::Axis::horizontal, Qt::AlignCenter, 0);
            chip->add(sheetText("Stays open",
                                {.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted}));
            chip->padding(Edges::symmetric(9, 3))->background(SorvelPalette::fill, Shape::capsule());
            face->add(chip);
        }
        face->add(sheetText(row.bytes, digits(13, FontWeight::semibold, muted)));
        Box* line = face;
        line->padding(Edges::symmetric(14, 6));
        line->setMinimumHeight(44);
        Accessibility::setLabel(toggle, qs(row.accessibilityLabel));
        toggle->setAccessibleDescription(qs(row.accessibilityValue));
        toggle->setObjectName(qs("quit-app-" + std::to_string(row.id)));
        // The handler owns its copy of the choice, since the local one is gone by the time of a
        // click. The new state comes from the row as it was built, not from the check box: a
        // ticked row has on = true and asks for toggled(id, false).
        connect(toggle, &QAbstractButton::clicked, this,
                [this, id = row.id, on = row.willQuit, choice = QuitCleanChoice(*inputs_.prompt, keptOpen_)] {
                    setKeptOpen(choice.toggled(id, !on));
                });
        // The look holds nothing but the tick state, so a row fades when it is ticked or unticked
        // and not on other rebuilds.
        follow(line, "choose-" + std::to_string(row.id), row.willQuit ? "quits" : "stays", Animation::easeOut(0.14));
        rows.push_back(line);
    }
    auto* note =
        HStack(Qt::AlignVCenter, 8,
               {new SymbolView("checkmark.shield", 12, SorvelPalette::green),
                sheetText(QuitCleanChoice::quitNote, {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true})});
    page->add(fillWidth(VStack(Qt::AlignLeft, 8,
                               {fillWidth(HStack(Qt::AlignVCenter, 8, {header, Spacer{}, link})),
                                fillWidth(listBox(rows, QStringLiteral("Apps to quit"))), fillWidth(note)})));

    // The apps that stay open whatever is chosen.
    if (const auto background = choice.backgroundNote()) {
        auto* section = VStack(Qt::AlignLeft, 8, {fillWidth(sorvelDivider(SorvelPalette::divider))});
        auto* chevron = new SymbolView(showBackground_ ? "chevron.down" : "chevron.right", 11, SorvelPalette::violet,
                                       FontWeight::bold);
        Accessibility::setHidden(chevron);
        auto* face =
            HStack(Qt::AlignVCenter, 10,
                   {chevron, sheetText(*background, {.size = 13, .weight = FontWeight::semibold}), Spacer{},
                    sheetText(choice.stayOpenAmount(), digits(12, FontWeight::regular, SorvelPalette::inkMuted))});
        face->padding(Edges::symmetric(0, 4));
        auto* disclosure = new PlainButton(face);
        disclosure->setObjectName(QStringLiteral("quit-clean-background"));
        Accessibility::setLabel(disclosure, qs(*background));
        disclosure->setAccessibleDescription(showBackground_ ? QStringLiteral("Expanded")
                                                             : QStringLiteral("Collapsed"));
        connect(disclosure, &QAbstractButton::clicked, this, [this] { toggleBackground(); });
        section->add(fillWidth(disclosure));
        if (showBackground_) {
            auto* grid = new QWidget;
            auto* layout = new QGridLayout(grid);
            layout->setContentsMargins(14, 6, 14, 6);
            layout->setHorizontalSpacing(20);
            layout->setVerticalSpacing(0);
            int index = 0;
            for (const auto& [name, bytes] : choice.stayOpenCells()) {
                auto* nameText = sheetText(name, {.size = 12, .truncates = true});
                nameText->setToolTip(qs(name));
                auto* cell = HStack(Qt::AlignVCenter, 8,
                                    {fillWidth(nameText), Spacer{4},
                                     sheetText(bytes, digits(12, FontWeight::regular, SorvelPalette::inkMuted))});
                cell->padding(Edges::symmetric(0, 4));
                // Fills two columns row by row: the fifth cell has index 4 and lands in row 2,
                // column 0.
                layout->addWidget(cell, index / 2, index % 2);
                ++index;
            }
            // Equal stretch keeps both columns the same share of the width, even when the names on
            // one side are longer.
            layout->setColumnStretch(0, 1);
            layout->setColumnStretch(1, 1);
            auto* scroll = new ScrollView(grid);
            // At most 100 points, and no taller than its few names need.
            scroll->setMaximumHeight(std::min(100, grid->sizeHint().height() + 2));
            auto* box = VStack(Qt::AlignLeft, 0, {fillWidth(scroll)});
            box->border(SorvelPalette::softLine)->shape(Shape::rounded(12));
            Accessibility::setLabel(box, QStringLiteral("Apps that stay open"));
            auto* list = VStack(Qt::AlignLeft, 8,
                                {sheetText(QuitCleanChoice::neverQuitNote,
                                           {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}),
                                 fillWidth(box)});
            list->padding(Edges{0, 24, 0, 0});
            // Starts shut when the user has just opened it, and fully open on any other build.
            auto* reveal = new Reveal(list, expanding_ ? 0 : 1);
            if (expanding_) {
                if (!reduceMotion) SorvelFadeUp::apply(list);
                reveal->animateTo(1, Animation::easeInOut(0.22), reduceMotion);
            }
            // Kept for toggleBackground, which needs this widget to play the closing.
            stayOpenList_ = reveal;
            section->add(fillWidth(reveal));
        }
        page->add(fillWidth(section));
    }

    // The buttons.
    auto* cancel = new SorvelPillButton(QStringLiteral("Cancel"), false);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onCancel) inputs_.onCancel();
    });
    auto* start = new SorvelPillButton(qs(choice.startTitle()), true);
    start->setObjectName(QStringLiteral("quit-clean-start"));
    Accessibility::setHint(start, qs(choice.startHint()));
    connect(start, &QAbstractButton::clicked, this, [this] {
        // Reads keptOpen_ at the time of the click and leaves the phase alone; the owner answers
        // with setPhase.
        if (inputs_.onStart) inputs_.onStart(keptOpen_);
    });
    page->add(fillWidth(HStack(Qt::AlignVCenter, 10, {Spacer{}, cancel, start})));
    return page;
}

// A snapshot of the wait at this moment. Nothing on the page moves by itself: the ticks and the
// observed sets bring a new build, and follow softens the change of each row.
QWidget* QuitCleanSheet::quittingPage(const QuitCleanPhase::Quitting& quitting) {
    std::vector<HomeQuitApp> chosen;
    // Walks the prompt's list rather than the set of ids, so the rows keep the prompt's order.
    for (const auto& app : inputs_.prompt->apps)
        if (quitting.chosen.count(app.id) != 0) chosen.push_back(app);
    // Refers to the controller behind inputs_.quit, not to a local object, so the handlers below
    // may capture it by reference. The controller has to outlive the sheet.
    HomeQuitController& controller = inputs_.quit;
    // The elapsed time is uptime minus the start of the quit, so startedAt must come from the same
    // clock.
    const QuitCleanWait wait(chosen, controller.openDuringQuit.get(), controller.skippedDuringQuit.get(), shown_,
                             inputs_.controller.clock().uptime() - quitting.startedAt);
    auto* page = VStack(Qt::AlignLeft, 16, {});
    page->setObjectName(QStringLiteral("quit-clean-waiting"));

    page->add(fillWidth(VStack(Qt::AlignLeft, 8,
                               {new SorvelEyebrow(QString::fromUtf8(QuitCleanWait::eyebrow), SorvelPalette::violet),
                                fillWidth(new SorvelSheetTitle(qs(wait.title()), qs(QuitCleanWait::detail)))})));

    auto* progress =
        VStack(Qt::AlignLeft, 6,
               {fillWidth(HStack(Qt::AlignVCenter, 8,
                                 {sheetText("Apps closed", {.size = 12}), Spacer{},
                                  sheetText(wait.counts(), digits(12, FontWeight::regular, SorvelPalette::inkMuted))})),
                fillWidth(new SorvelProgressBar(wait.fraction(), 8, SorvelPalette::violet))});
    Accessibility::setLabel(progress, QStringLiteral("Apps closed"));
    progress->setAccessibleDescription(qs(wait.countsAccessibilityValue()));
    page->add(fillWidth(progress));

    std::vector<QWidget*> rows;
    for (const auto& row : wait.rows()) {
        auto* texts = VStack(
            Qt::AlignLeft, 1,
            {sheetText(row.name, {.size = 13, .weight = FontWeight::semibold, .truncates = true}),
             sheetText(row.statusLine, {.size = 11, .weight = FontWeight::semibold, .color = colourOf(row.colour)})});
        auto* line = HStack(Qt::AlignVCenter, 12,
                            {new SorvelStepDot(dotOf(row.status), std::nullopt, true),
                             new SorvelAppTile(qs(row.name), std::nullopt, 28), fillWidth(texts)});
        // A row either shows an amount or, while there is none, offers the two actions for an app
        // that is still in the way.
        if (row.bytes) {
            line->add(sheetText(*row.bytes, digits(13, FontWeight::semibold)));
        } else {
            auto* open = new SorvelPillButton(QStringLiteral("Open app"), false, true);
            Accessibility::setLabel(open, qs("Show " + row.name));
            Accessibility::setHint(open, qs("Brings " + row.name + " forward to save work or answer a dialog."));
            // Copied by value because chosen ends with this function, while the click comes later.
            const HomeQuitApp app = *std::find_if(chosen.begin(), chosen.end(),
                                                  [&](const HomeQuitApp& listed) { return listed.id == row.id; });
            connect(open, &QAbstractButton::clicked, this, [this, app] {
                // Remembered before the rebuild below, since QuitCleanWait reads shown_ to word
                // the row. Ids stay in the set for the life of the sheet.
                shown_.insert(app.id);
                // An app that has ended, or shows no window, stays where it is; the row still says it was asked.
                if (inputs_.activate) inputs_.activate(app);
                rebuild();
            });
            auto* skip = SorvelLinkButton::textLink(QStringLiteral("Skip this app"), SorvelPalette::violet, 12);
            // No rebuild here, unlike the button above: the page follows through the observed sets
            // or, at the latest, the next tick.
            connect(skip, &QAbstractButton::clicked, this,
                    [&controller, identifiers = app.identifiers] { controller.skipWaiting(identifiers); });
            line->add(open);
            line->add(skip);
        }
        line->padding(Edges{8, 14, 8, 14});
        line->setMinimumHeight(52);
        line->background(row.status == HomeQuitCopy::RowStatus::waiting ? SorvelPalette::amberTint.withOpacity(0.35)
                                                                        : SorvelPalette::card);
        Accessibility::setLabel(line, qs(row.name + ", " + row.statusLine));
        // The look is the status number, with " skipped" added for a skipped app. A status line
        // that merely changes its wording, such as with time, therefore doesn't make the row fade.
        follow(line, "wait-" + std::to_string(row.id),
               std::to_string(static_cast<int>(row.status)) + (row.skipped ? " skipped" : ""),
               Animation::easeInOut(0.22));
        rows.push_back(line);
    }
    page->add(fillWidth(listBox(rows, QStringLiteral("Apps asked to quit"))));

    auto* skipAll = new SorvelPillButton(QStringLiteral("Skip remaining apps & continue"), true);
    // The footer note beside it wraps and takes the spare width; the minimum keeps the button from
    // being squeezed below its title.
    skipAll->setMinimumWidth(skipAll->sizeHint().width());
    // Reads the open apps when clicked, not when the page was built, so apps that have closed
    // since are not passed on.
    connect(skipAll, &QAbstractButton::clicked, this,
            [&controller] { controller.skipWaiting(controller.openDuringQuit.get()); });
    auto* cancel = SorvelLinkButton::textLink(QStringLiteral("Cancel cleanup"), SorvelPalette::violet, 12);
    Accessibility::setLabel(cancel, QStringLiteral("Cancel cleanup"));
    Accessibility::setHint(cancel, QString::fromUtf8(QuitCleanWait::cancelHint));
    connect(cancel, &QAbstractButton::clicked, this, [&controller] { controller.cancelQuit(); });
    page->add(fillWidth(HStack(
        Qt::AlignVCenter, 16,
        {fillWidth(sheetText(QuitCleanWait::footerNote, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true})),
         Spacer{0}, skipAll, cancel})));
    return page;
}

// Builds the fixed parts from the finish and leaves the title and status empty for
// showCleaningProgress to fill. Progress then reaches these widgets without a rebuild, which keeps
// the mascot from starting over with each update.
QWidget* QuitCleanSheet::cleaningPage(const QuitCleanPhase::Cleaning& cleaning) {
    const bool reduceMotion = environment().sorvelReduceMotion;
    const DynamicColor tint = SorvelStatusChip::textColor(chipToneOf(cleaning.finish.tone));
    auto* page = VStack(Qt::AlignHCenter, 12, {});
    page->setObjectName(QStringLiteral("quit-clean-cleaning"));
    auto* mascot = new SorvelMascotView(SorvelMascotPose::cleaning, !reduceMotion, true);
    mascot->setFixedSize(132, 132);
    Accessibility::setHidden(mascot);
    page->add(mascot);
    page->add(new SorvelEyebrow(qs(cleaning.finish.eyebrow), tint));
    auto* title = sheetText({}, {.size = 22, .weight = FontWeight::bold, .tracking = -0.4});
    Accessibility::setHeader(title);
    page->add(title);
    auto* detail = sheetText(
        cleaning.finish.detail,
        {.size = 13, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignHCenter | Qt::AlignTop});
    // Its lines are centred in a column of at most 410 points, in the middle of the page.
    detail->setFixedWidth(410);
    page->add(fillWidth(HStack(Qt::AlignTop, 0, {Spacer{}, detail, Spacer{}})));
    auto* bar = new SorvelProgressBar(std::nullopt, 8, SorvelPalette::violet);
    // Equal minimum and maximum pin the bar to 320 points.
    bar->setMaximumWidth(320);
    bar->setMinimumWidth(320);
    Accessibility::setLabel(bar, QStringLiteral("Cleaning"));
    auto* barSpace = VStack(Qt::AlignHCenter, 0, {bar});
    barSpace->padding(Edges{6, 0, 0, 0});
    page->add(barSpace);
    auto* status = sheetText({}, {.size = 12, .color = SorvelPalette::inkMuted});
    page->add(status);
    auto* cancel = new SorvelPillButton(QStringLiteral("Cancel cleanup"), false);
    // Stopping the engine has its own callback; onCancel belongs to the choose page.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (inputs_.onStopCleaning) inputs_.onStopCleaning();
    });
    page->add(cancel);
    page->padding(Edges{4, 0, 10, 0});
    // Must come before the call below, which writes through cleaning_. The stored phase is what
    // rebuild compares with to decide between updating in place and building anew.
    cleaning_ = CleaningParts{cleaning, title, bar, status, cancel};
    showCleaningProgress();
    // It enters once: a page built again for another finish stays put.
    if (!reduceMotion && shownPhase_ != inputs_.phase.value.index()) SorvelFadeUp::apply(page);
    return page;
}

// Needs cleaning_ to be set and its widgets to be alive: rebuild checks this before calling, and
// cleaningPage has just made them.
void QuitCleanSheet::showCleaningProgress() {
    const auto& progress = inputs_.cleanup.progress.get();
    const QString status = qs(inputs_.cleanup.statusText());
    const QString title = qs(QuitCleanWait::cleaningTitle(progress));
    // Progress comes often and many updates leave the wording as it was, so unchanged texts and
    // fractions are not set again.
    if (cleaning_->title->text() != title) cleaning_->title->setText(title);
    const std::optional<double> fraction = QuitCleanWait::cleaningFraction(progress);
    if (cleaning_->bar->fraction() != fraction) cleaning_->bar->setFraction(fraction);
    cleaning_->bar->setAccessibleDescription(status);
    if (cleaning_->status->text() != status) cleaning_->status->setText(status);
    // Checked with each update, so the button comes and goes with the engine's answer during the
    // run.
    cleaning_->cancel->setVisible(inputs_.cleanup.canCancel());
}

void QuitCleanSheet::keyPressEvent(QKeyEvent* event) {
    const bool choosing = inputs_.phase.isChoose();
    // Escape cancels while choosing and while waiting. During cleaning it is swallowed without
    // effect, so it neither stops the engine nor reaches a parent that might close the sheet;
    // stopping takes the button.
    if (event->key() == Qt::Key_Escape) {
        if (choosing && inputs_.onCancel) inputs_.onCancel();
        if (inputs_.phase.asQuitting()) inputs_.quit.cancelQuit();
        return;
    }
    // Enter does the same as the start button, and only on the choose page. In the other phases it
    // goes on to Box like any other key.
    if (choosing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (inputs_.onStart) inputs_.onStart(keptOpen_);
        return;
    }
    Box::keyPressEvent(event);
}

}  // namespace sorvel
