/*
 * Shows one relocation task from progress to result inside a fixed frame, an eyebrow above a slot
 * whose content is swapped as the task changes. The update method stores the new state, compares a
 * text signature of it with the one last shown, and rebuilds the slot only when they differ; a
 * running task keeps its widgets and has their values refreshed in place. The rules in
 * RelocationTaskRules choose the view and its wording, and presses go out through the action
 * closures. Until the first update the slot is empty. The views and key handlers read the stored
 * task, so it has to be replaced before anything is rebuilt.
 */
#include "SorvelApp/Relocation/RelocationTaskSheet.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelSheet.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/DesignSystem/SorvelSuccessBadge.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/RelocationSmallViews.h"
#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

namespace TaskRules = RelocationTaskRules;
using TaskView = RelocationTaskRules::View;

namespace {

// Maps the flow's step states onto the dot's own. There is no default label, so a compiler can
// warn when a state is added; the return after the switch covers a value outside the enumeration.
SorvelStepState dotState(RelocationFlow::StepState state) {
    switch (state) {
    case RelocationFlow::StepState::todo: return SorvelStepState::todo;
    case RelocationFlow::StepState::now: return SorvelStepState::now;
    case RelocationFlow::StepState::done: return SorvelStepState::done;
    }
    return SorvelStepState::todo;
}

// The row every list of the sheet uses: a marker, then what fills the width, with a hairline over its top.
Box* sheetRow(QWidget* marker, QWidget* fill, QWidget* trailing = nullptr) {
    Box* row = HStack(Qt::AlignVCenter, 12, {marker, fillWidth(fill), trailing});
    row->padding(Edges::symmetric(0, 11));
    // The cast relies on fillWidth handing back the same box that VStack made.
    return static_cast<Box*>(
        fillWidth(VStack(Qt::AlignLeft, 0, {fillWidth(sorvelDivider(SorvelPalette::divider)), fillWidth(row)})));
}

Box* textBlock(const std::string& title, const std::string& detail) {
    Box* block = VStack(Qt::AlignLeft, 2,
                        {new Text(qs(title), {.size = 13, .weight = FontWeight::semibold, .wraps = true}),
                         new Text(qs(detail), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true})});
    // Gives the two texts one spoken name, so "Open it" with "Check that it works" would read
    // "Open it, Check that it works".
    block->setAccessibleName(qs(title + ", " + detail));
    return static_cast<Box*>(fillWidth(block));
}

// Hands the block back so that the call can sit inside a child list. The check views pass delays
// of 0, 0.1 and 0.18 to bring in header, rows and buttons one after another.
QWidget* fadeUp(QWidget* block, double delay) {
    SorvelFadeUp::apply(block, delay);
    return block;
}

QWidget* sheetFootnote(const std::string& text) {
    return new Text(qs(text), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
}

QWidget* badgeHeader(QWidget* badge, const std::string& title, const std::string& detail) {
    return HStack(Qt::AlignVCenter, 14, {badge, fillWidth(new SorvelSheetTitle(qs(title), qs(detail)))});
}

}  // namespace

// Builds only what stays for the sheet's whole life. The key handlers are installed once here and
// look at the task when a key is pressed, so they need no rewiring when the slot's content
// changes.
RelocationTaskSheet::RelocationTaskSheet(RelocationSheetActions actions, RelocationDialogPresenter presentDialog,
                                         QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 0, parent),
      actions_(std::move(actions)),
      presentDialog_(std::move(presentDialog)) {
    setObjectName(QStringLiteral("relocationTaskSheet"));
    eyebrow_ = new SorvelEyebrow({}, SorvelPalette::violet);
    slot_ = VStack(Qt::AlignLeft, 0, {});
    fillWidth(slot_);
    add(new SorvelSheet(540, {eyebrow_, slot_}));
    // Return is the state's default button: free the originals where it can be pressed, else Done.
    KeyHandling::onKeyPress(this, Qt::Key_Return, [this] {
        // The view is worked out anew on each press, because the task may have moved on since the
        // last one.
        const auto view = TaskRules::heading(task_).view;
        if (view == TaskView::checkOne || view == TaskView::checkList) {
            // When freeing isn't possible yet, Return does nothing but is still reported as
            // handled, so it can't fall through to closing the sheet. The click and the key share
            // confirmFree and therefore ask the same question.
            if (free_ && free_->isEnabled()) confirmFree();
            return true;
        }
        // Work is still going on, so Return neither closes the sheet nor stops the task.
        if (view == TaskView::running || view == TaskView::busy) return false;
        actions_.close();
        return true;
    });
    // Escape is Stop while the task runs, nothing while originals are freed or an undo runs, else Close.
    KeyHandling::onExitCommand(this, [this] {
        // An unfinished task never reaches the close below: Escape either asks for a stop or, when
        // the task can't be cancelled, has no effect.
        if (!task_.finished) {
            if (task_.cancellable) actions_.stop();
            return;
        }
        if (TaskRules::dismissable(task_)) actions_.close();
    });
}

// May be called as often as progress arrives. The three members are stored first because the
// signature, the build methods and updateRunning read them rather than the arguments.
void RelocationTaskSheet::update(const RelocationTask& task, const std::set<Uuid>& ready, bool busy) {
    task_ = task;
    ready_ = ready;
    busy_ = busy;
    eyebrow_->setText(qs(TaskRules::eyebrowTitle(task_)));
    const std::string wanted = signature();
    // Leaving an unchanged view alone keeps its widgets, and with them keyboard focus and a fade
    // already played. The signature always contains a separator, so it differs from the initial
    // empty text and the first call builds a view.
    if (wanted != shown_) {
        shown_ = wanted;
        // These pointers refer to widgets of the view being taken out, so they are cleared before
        // it goes. The build that follows sets again whichever of them the new view has.
        running_ = {};
        free_ = nullptr;
        slot_->removeAll();
        slot_->add(build());
    }
    // The title is set only by runningView, so it tells whether the progress widgets exist. This
    // also runs straight after a build, which fills the blank texts before the view is first
    // painted.
    if (running_.title) updateRunning();
}

// What the state view shows apart from the running progress, which is updated in place.
std::string RelocationTaskSheet::signature() const {
    const auto heading = TaskRules::heading(task_);
    std::string key = std::to_string(static_cast<int>(heading.view)) + "|" + task_.id.uuidString();
    // Stops at the view and the task's id, so a change of stage, fraction or file name gives the
    // same key and leads to updateRunning instead of a rebuild. A different task has another id
    // and gets fresh widgets.
    if (heading.view == TaskView::running) return key;
    // Whatever a result view reads once while being built has to be part of the key, or a change
    // to it would stay invisible. The busy flag is here because it decides whether the free and
    // undo buttons are enabled.
    key += "|" + std::to_string(busy_) + "|" + task_.notice.value_or("") + "|" + heading.title;
    // The prefixes keep the two lists apart: the same id gives "o" and the id when opened, "r" and
    // the id when ready, so moving from one list to the other changes the key.
    for (const auto& id : task_.opened) key += "o" + id.uuidString();
    for (const auto& id : ready_) key += "r" + id.uuidString();
    return key;
}

QWidget* RelocationTaskSheet::build() {
    const auto heading = TaskRules::heading(task_);
    switch (heading.view) {
    case TaskView::running: return runningView();
    case TaskView::busy: return busyView(heading);
    case TaskView::backOnMac: return backOnMacView(heading);
    case TaskView::nothingMoved: return nothingMovedView(heading);
    case TaskView::freed: return freedView();
    // The heading may choose this view only when there is a moved item, since front() on an empty
    // list is undefined. The reference need last only for this call, because the click handlers
    // made from it keep copies.
    case TaskView::checkOne: return checkView(task_.movedItems().front());
    case TaskView::checkList: return checkListView();
    }
    // Reached only by a value outside the enumeration; an empty widget means the slot is never
    // handed a null pointer.
    return new QWidget;
}

// Creates the widgets with blank texts and records them in running_, then leaves the values to
// updateRunning, which the same update call runs next. Wording therefore has one place to change.
QWidget* RelocationTaskSheet::runningView() {
    auto& r = running_;
    r.title = new SorvelSheetTitle(QStringLiteral(" "), QStringLiteral(" "));
    auto* mascot = fixedSize(new SorvelMascotView(SorvelMascotPose::cleaning, true, true), 76, 76);
    r.headline = new Text({}, {.size = 12});
    r.detail = new Text(
        {}, {.size = 12, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted, .truncates = true});
    r.bar = new SorvelProgressBar(std::nullopt, 8, SorvelPalette::violet);
    r.progress = VStack(Qt::AlignLeft, 6,
                        {fillWidth(HStack(Qt::AlignVCenter, 8, {r.headline, Spacer{}, r.detail})), fillWidth(r.bar)});
    Box* steps = VStack(Qt::AlignLeft, 0, {});
    // Three rows, matching the size of the dots and steps arrays in Running.
    for (std::size_t index = 0; index < 3; ++index) {
        r.dots[index] = new SorvelStepDot(SorvelStepState::todo, std::nullopt, true);
        r.steps[index] = new Text({}, {.size = 13, .wraps = true});
        steps->add(sheetRow(r.dots[index], r.steps[index]));
    }
    r.stop = new SorvelPillButton({}, false);
    r.stop->setObjectName(QStringLiteral("relocationStop"));
    connect(r.stop, &QAbstractButton::clicked, this, [this] { actions_.stop(); });
    return fadeUp(VStack(Qt::AlignLeft, 16,
                         {HStack(Qt::AlignVCenter, 14, {mascot, fillWidth(r.title)}), fillWidth(r.progress),
                          fillWidth(steps), fillWidth(HStack(Qt::AlignVCenter, 0, {Spacer{}, r.stop}))}),
                  0);
}

// Needs the widgets runningView made, so it may be called only while running_ is filled. It sets
// values and creates nothing, which is what lets progress arrive often without restarting the
// fade.
void RelocationTaskSheet::updateRunning() {
    auto& r = running_;
    const auto heading = TaskRules::heading(task_);
    r.title->title()->setText(qs(heading.title));
    r.title->detail()->setText(qs(heading.detail));
    const auto progress = TaskRules::progress(task_);
    r.headline->setText(qs(progress.headline));
    r.detail->setText(qs(progress.detail));
    r.bar->setFraction(progress.fraction);
    r.progress->setAccessibleName(qs(progress.headline));
    r.progress->setAccessibleDescription(qs(progress.accessibleValue));
    const auto steps =
        RelocationFlow::steps(task_.kind, task_.progress.stage, TaskRules::currentName(task_), task_.drive);
    // The index goes straight into arrays of three, so RelocationFlow::steps must not return more.
    // A fourth step would need larger arrays and another row in runningView.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const auto state = steps[index].state;
        r.dots[index]->setState(dotState(state));
        r.steps[index]->setText(qs(steps[index].title));
        r.steps[index]->setColor(state == RelocationFlow::StepState::todo ? SorvelPalette::inkMuted
                                                                          : SorvelPalette::ink);
        // The dot and the text colour show the state only visually, so it is also given in words
        // for assistive technology.
        r.steps[index]->setAccessibleDescription(
            state == RelocationFlow::StepState::todo  ? QStringLiteral("Not started")
            : state == RelocationFlow::StepState::now ? QStringLiteral("In progress")
                                                      : QStringLiteral("Done"));
    }
    const auto [title, help] = TaskRules::stopButton(task_);
    r.stop->setText(qs(title));
    r.stop->setToolTip(qs(help));
    // The same flag guards Escape, so the button and the key agree on whether the task can be
    // stopped.
    r.stop->setEnabled(task_.cancellable);
}

// Has no buttons, and its progress bar gets no fraction. It isn't refreshed in place: a new
// heading title changes the signature and builds the view again.
QWidget* RelocationTaskSheet::busyView(const TaskRules::Heading& heading) {
    auto* column = VStack(Qt::AlignLeft, 10,
                          {fillWidth(new SorvelSheetTitle(qs(heading.title), qs(heading.detail))),
                           fillWidth(new SorvelProgressBar(std::nullopt, 8, SorvelPalette::violet))});
    auto* row =
        HStack(Qt::AlignVCenter, 14,
               {fixedSize(new SorvelMascotView(SorvelMascotPose::cleaning, true, true), 76, 76), fillWidth(column)});
    row->padding(Edges{0, 0, 8, 0});
    row->setAccessibleName(qs(heading.title + ", " + heading.detail));
    return fadeUp(row, 0);
}

// Ends the views that leave nothing to decide; freedView makes its own Done because it sits beside
// a second button.
QWidget* RelocationTaskSheet::doneRow() {
    auto* done = new SorvelPillButton(QStringLiteral("Done"), true);
    done->setObjectName(QStringLiteral("relocationDone"));
    connect(done, &QAbstractButton::clicked, this, [this] { actions_.close(); });
    return fillWidth(HStack(Qt::AlignVCenter, 0, {Spacer{}, done}));
}

QWidget* RelocationTaskSheet::backOnMacView(const TaskRules::Heading& heading) {
    return fadeUp(
        VStack(Qt::AlignLeft, 16,
               {badgeHeader(new SorvelSuccessBadge(SorvelPalette::greenFill, 46), heading.title, heading.detail),
                doneRow()}),
        0);
}

QWidget* RelocationTaskSheet::nothingMovedView(const TaskRules::Heading& heading) {
    auto* glyph = new SymbolView("exclamationmark", 20, SorvelPalette::amber);
    auto* badge = ZStack(Qt::AlignCenter, {glyph});
    badge->background(SorvelPalette::amberTint, Shape::circle());
    fixedSize(badge, 46, 46);
    Box* column = VStack(
        Qt::AlignLeft, 16,
        {HStack(Qt::AlignTop, 14, {badge, fillWidth(new SorvelSheetTitle(qs(heading.title), qs(heading.detail)))})});
    // With exactly one outcome the header stands alone. With two, for example, a row is added for
    // each entry that outcomeRows returns.
    if (task_.outcomes.size() != 1) {
        Box* rows = VStack(Qt::AlignLeft, 0, {});
        for (const auto& row : TaskRules::outcomeRows(task_, false)) rows->add(outcomeRow(row));
        column->add(fillWidth(rows));
    }
    if (TaskRules::showsFixHint(task_))
        column->add(
            sheetFootnote("If Moved items shows \u201CStopped part-way\u201D, choose Fix there to put everything back "
                          "safely."));
    column->add(doneRow());
    return fadeUp(column, 0);
}

// Problem and stopped rows only report, while a moved row also carries a numbered dot and a button
// to open the item. The row's item is dereferenced for moved rows alone, so those must have one.
QWidget* RelocationTaskSheet::outcomeRow(const TaskRules::OutcomeRow& row) {
    using Marker = TaskRules::OutcomeRow::Marker;
    switch (row.marker) {
    case Marker::problem: return sheetRow(new RelocationProblemDot, textBlock(row.title, row.detail));
    case Marker::stopped:
        return sheetRow(new SorvelStepDot(SorvelStepState::todo, std::nullopt, true), textBlock(row.title, row.detail));
    case Marker::moved: {
        const bool opened = task_.opened.contains(row.item->id);
        return sheetRow(new SorvelStepDot(opened ? SorvelStepState::done : SorvelStepState::now, row.number, false),
                        textBlock(row.title, row.detail), openButton(*row.item));
    }
    }
    return nullptr;
}

// The title and spoken name depend on whether the item was opened already. Opening adds nothing
// here: once the owner passes a task whose opened list has the id, the signature changes and the
// button is rebuilt with its new wording.
QWidget* RelocationTaskSheet::openButton(const RelocationMovedItem& item) {
    const bool opened = task_.opened.contains(item.id);
    auto* button = new SorvelPillButton(qs(item.openActionTitle(opened)), false, true);
    button->setObjectName(QStringLiteral("relocationOpen"));
    // Its whole title: the step's text beside it wraps instead.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setAccessibleName(qs(TaskRules::openAccessibleName(item, opened)));
    button->setToolTip(qs(TaskRules::openHelp(item)));
    // The item is captured by value, because the button outlives the reference passed in.
    connect(button, &QAbstractButton::clicked, this, [this, item] { actions_.open(item); });
    return button;
}

// Besides returning the button it stores it in free_, which the Return handler and freeButton()
// use, so a view should call it once.
SorvelPillButton* RelocationTaskSheet::makeFreeButton(const std::string& title, const std::string& help) {
    free_ = new SorvelPillButton(qs(title), true);
    free_->setObjectName(QStringLiteral("relocationFree"));
    free_->setToolTip(qs(help));
    // Worked out once, at build time. It stays right because the ready ids and the busy flag are
    // part of the signature, so a change to either builds a new button.
    free_->setEnabled(TaskRules::freeEnabled(task_, ready_, busy_));
    connect(free_, &QAbstractButton::clicked, this, [this] { confirmFree(); });
    return free_;
}

QWidget* RelocationTaskSheet::checkView(const RelocationMovedItem& item) {
    const bool opened = task_.opened.contains(item.id);
    const auto texts = TaskRules::checkOne(item, opened);
    Box* steps = VStack(Qt::AlignLeft, 0, {});
    steps->add(sheetRow(new SorvelStepDot(SorvelStepState::done, std::nullopt, true),
                        new Text(qs(texts.copied), {.size = 13, .wraps = true})));
    steps->add(sheetRow(new SorvelStepDot(opened ? SorvelStepState::done : SorvelStepState::now, 2, false),
                        textBlock(texts.openTitle, texts.openDetail), openButton(item)));
    steps->add(
        sheetRow(new SorvelStepDot(opened ? SorvelStepState::now : SorvelStepState::todo, 3, false),
                 textBlock(texts.freeTitle, "Removes the original for good. You can still move it back later.")));
    Box* column = VStack(Qt::AlignLeft, 14,
                         {fadeUp(badgeHeader(new SorvelSuccessBadge(SorvelPalette::greenFill, 46), texts.title,
                                             "Every file was copied and checked. One last thing before freeing space."),
                                 0),
                          fadeUp(fillWidth(steps), 0.1)});
    // Passes just this item, while the list view passes all the moved ones; the notice appears
    // only if there is a reason to give.
    if (const auto notice = TaskRules::cannotFreeNotice(task_, {item}, ready_))
        column->add(new SorvelNotice(qs(*notice), "exclamationmark.triangle", SorvelNotice::Tone::warning));
    auto* undo = SorvelLinkButton::textLink(QStringLiteral("Undo the move"), SorvelPalette::violet, 12);
    undo->setObjectName(QStringLiteral("relocationUndo"));
    undo->setToolTip(QStringLiteral("Puts the original back where it was and removes the link. The copy on the drive "
                                    "stays until you remove it."));
    // Depends on the busy flag alone, not on the ready ids, so an item that can't be freed yet can
    // still be undone.
    undo->setEnabled(!busy_);
    connect(undo, &QAbstractButton::clicked, this, [this, item] { actions_.undo(item); });
    auto* later = new SorvelPillButton(QStringLiteral("Decide later"), false);
    later->setObjectName(QStringLiteral("relocationLater"));
    connect(later, &QAbstractButton::clicked, this, [this] { actions_.close(); });
    column->add(fadeUp(fillWidth(HStack(Qt::AlignVCenter, 10,
                                        {undo, Spacer{}, later, makeFreeButton(texts.freeButton, texts.freeHelp)})),
                       0.18));
    column->add(sheetFootnote(texts.footnote));
    return column;
}

// The version for several moved items: the rows come from outcomeRows, each moved one with its own
// open button, while a single free button covers them all. Undo isn't offered here, and the
// footnote says where to find it.
QWidget* RelocationTaskSheet::checkListView() {
    const auto texts = TaskRules::checkList(task_);
    Box* rows = VStack(Qt::AlignLeft, 0, {});
    for (const auto& row : TaskRules::outcomeRows(task_, true)) rows->add(outcomeRow(row));
    Box* column = VStack(Qt::AlignLeft, 14,
                         {fadeUp(badgeHeader(new SorvelSuccessBadge(SorvelPalette::greenFill, 46), texts.title,
                                             "Every moved file was copied and checked. Open each one to make sure it "
                                             "works before freeing space."),
                                 0),
                          fadeUp(fillWidth(rows), 0.1)});
    if (const auto notice = TaskRules::cannotFreeNotice(task_, task_.movedItems(), ready_))
        column->add(new SorvelNotice(qs(*notice), "exclamationmark.triangle", SorvelNotice::Tone::warning));
    auto* later = new SorvelPillButton(QStringLiteral("Decide later"), false);
    later->setObjectName(QStringLiteral("relocationLater"));
    connect(later, &QAbstractButton::clicked, this, [this] { actions_.close(); });
    column->add(fadeUp(
        fillWidth(HStack(Qt::AlignVCenter, 10, {Spacer{}, later, makeFreeButton(texts.freeButton, texts.freeHelp)})),
        0.18));
    column->add(
        sheetFootnote("Decide later keeps both copies. They stay in Moved items, where you can also undo each one."));
    return column;
}

// The end of a move whose originals were freed. Closing and starting another move are both left to
// the owner through separate closures, so this view changes no state itself.
QWidget* RelocationTaskSheet::freedView() {
    const auto [title, detail] = TaskRules::freedTexts(task_);
    auto* heading =
        new Text(qs(title), {.size = 24, .weight = FontWeight::bold, .tracking = -0.4, .alignment = Qt::AlignCenter});
    auto* text = new Text(
        qs(detail),
        {.size = 13, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 2, .alignment = Qt::AlignCenter});
    // At most 380 wide and centred, with the lines it wraps to.
    text->setFixedWidth(380);
    // Measured for the same 380 as the fixed width above; the two numbers have to change together,
    // or the wrapped text gets the wrong height.
    text->setMinimumHeight(text->heightForWidth(380));
    auto* other = new SorvelPillButton(QStringLiteral("Move something else"), false);
    other->setObjectName(QStringLiteral("relocationMoveElse"));
    connect(other, &QAbstractButton::clicked, this, [this] { actions_.moveSomethingElse(); });
    auto* done = new SorvelPillButton(QStringLiteral("Done"), true);
    done->setObjectName(QStringLiteral("relocationDone"));
    connect(done, &QAbstractButton::clicked, this, [this] { actions_.close(); });
    Box* column = VStack(Qt::AlignHCenter, 14,
                         {fixedSize(new SorvelMascotView(SorvelMascotPose::resting, true, true), 150, 150), heading,
                          fillWidth(HStack(Qt::AlignVCenter, 0, {Spacer{}, text, Spacer{}})),
                          padded(HStack(Qt::AlignVCenter, 10, {other, done}), Edges{2, 0, 0, 0})});
    column->padding(Edges::symmetric(0, 6));
    return fadeUp(fillWidth(column), 0);
}

// Reached from the free button and from Return. Nothing is freed here: the ids go out through
// actions_.free only after the dialog calls back with a confirmation.
void RelocationTaskSheet::confirmFree() {
    // Drops a second press while a confirmation is open, so two dialogs can't be stacked for the
    // same items.
    if (confirmingFree_) return;
    const auto confirmation = TaskRules::freeConfirmation(task_);
    // The ids are collected before the dialog opens and captured by value. If update replaces the
    // task while the question is showing, the confirmation still applies to the items it was asked
    // about.
    std::vector<Uuid> ids;
    for (const auto& item : task_.movedItems()) ids.push_back(item.id);
    // Set before the presenter is called, because a callback that ran during that call would clear
    // the flag first and a later assignment would leave it stuck.
    confirmingFree_ = true;
    const bool shown = presentDialog_(confirmation.dialog, confirmation.items, window(), [this, ids] {
        confirmingFree_ = false;
        actions_.free(ids);
    });
    // Cancelled or not shown: the confirmation is over either way once its sheet has gone.
    if (!shown) confirmingFree_ = false;
}

}  // namespace sorvel
