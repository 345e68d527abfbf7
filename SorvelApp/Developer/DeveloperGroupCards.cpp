/*
 * Builds the cards that list a project's or a tool's storage findings, with the tool's own
 * commands below them. Both cards share one header and one kind of row, and the context supplies
 * the controller, the expanded state and the callbacks for details and confirmation. Widgets are
 * filled from the controller's state as they are built, and most clicks go back to the controller
 * or the context instead of changing the widgets. A card therefore has to be built again to show a
 * new selection, a recheck or a command's progress.
 */
#include "SorvelApp/Developer/DeveloperGroupCards.h"

#include "SorvelApp/Developer/Logic/DeveloperScreenRules.h"

#include "SorvelApp/Developer/DeveloperStorageViewParts.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPill.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Reveal.h"

#include <QtWidgets/QGraphicsOpacityEffect>

#include <algorithm>
#include <chrono>

namespace sorvel {

namespace Rules = DeveloperScreenRules;
using namespace DeveloperStorageViewParts;

namespace {

// Groups the kinds into a few colours. There is no default case, so a compiler that checks enum
// switches can point out a kind added later; until it is listed it would get the muted colour that
// managed gets.
DynamicColor kindColor(DeveloperStorageKind kind) {
    switch (kind) {
    case DeveloperStorageKind::rebuilds:
    case DeveloperStorageKind::downloads:
    case DeveloperStorageKind::logs: return SorvelPalette::green;
    case DeveloperStorageKind::oldVersions:
    case DeveloperStorageKind::dependencies:
    case DeveloperStorageKind::review: return SorvelPalette::amber;
    case DeveloperStorageKind::buildOutput: return SorvelPalette::violet;
    case DeveloperStorageKind::managed: break;
    }
    return SorvelPalette::inkMuted;
}

// The default for pills may stand only in this declaration, not again in the definition. The tool
// card relies on it, as it passes none.
QWidget* groupHeader(const DeveloperCardContext& context, const std::string& id, const QString& name,
                     const QString& caption, const std::string& symbol, std::int64_t total,
                     const std::vector<DeveloperFinding>& findings, const std::vector<QString>& pills = {});
QWidget* findingRow(const DeveloperCardContext& context, const DeveloperFinding& finding);
QWidget* commandRow(const DeveloperCardContext& context, const DeveloperCommandAvailability& available);
QWidget* commandRunStatus(const DeveloperCardContext& context, const DeveloperCommandRun& run);
QWidget* commandOutputBox(const std::string& output);

}  // namespace

// Builds one project's card: the header, and below it the rows if the context shows them. The
// group supplies the findings and the id, while the controller supplies the project's name, folder
// and ecosystems.
QWidget* developerProjectCard(const DeveloperCardContext& context, const DeveloperGroup& group) {
    DeveloperCleanerController& c = context.controller;
    // The group's id has to name a project the controller holds, since the result is dereferenced
    // right away. The project is copied, so the card does not depend on the controller's own
    // instance.
    const DeveloperProject project = *c.project(group.id);
    // The first ecosystem alone chooses the symbol; a project without one gets a plain folder.
    const std::string symbol = project.ecosystems.empty()
                                   ? std::string("folder")
                                   : std::string(Rules::ecosystemSymbol(project.ecosystems.front()));
    std::vector<QString> pills;
    // At most three pills fit beside the name. A project with five ecosystems shows the first
    // three, one with none shows no pill.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, project.ecosystems.size()); ++i)
        pills.push_back(qs(title(project.ecosystems[i])));
    const std::string folder = Rules::projectFolderLine(project, c.home(), std::chrono::system_clock::now());
    auto* card = VStack(Qt::AlignLeft, 0,
                        {groupHeader(context, group.id, qs(project.name), qs(folder), symbol, sum(group.findings),
                                     group.findings, pills)});
    // Rows are created only when they are shown, so a closed card costs no more than its header.
    // The header asks headerOpen for its arrow, a separate question, so the arrow and the rows
    // need not change at the same moment.
    if (context.showsRows(group.id)) {
        auto* rows = VStack(Qt::AlignLeft, 10, {});
        for (const auto& finding : group.findings) rows->add(findingRow(context, finding));
        card->add(context.disclosed(group.id, rows));
    }
    card->padding(14)->background(SorvelPalette::card, Shape::rounded(14))->border(SorvelPalette::line);
    return fillWidth(card);
}

// Builds a tool's card in the same way, but with the findings passed in and the commands fetched
// from the controller. A tool may have commands and no findings; its header then has neither a box
// nor a size.
QWidget* developerToolCard(const DeveloperCardContext& context, DeveloperTool tool,
                           const std::vector<DeveloperFinding>& findings) {
    DeveloperCleanerController& c = context.controller;
    // The tool's raw value serves as the group id. The header, showsRows and disclosed must all
    // get this same id, or the arrow would open another group's rows.
    const std::string id(rawValue(tool));
    const auto commands = c.commands(tool);
    auto* card = VStack(
        Qt::AlignLeft, 0,
        {groupHeader(context, id, qs(title(tool)), qs(Rules::groupCaption(findings, static_cast<int>(commands.size()))),
                     std::string(Rules::toolSymbol(tool)), sum(findings), findings)});
    if (context.showsRows(id)) {
        auto* rows = VStack(Qt::AlignLeft, 10, {});
        // Findings come first and commands after them, in the order in which each list arrives.
        for (const auto& finding : findings) rows->add(findingRow(context, finding));
        for (const auto& available : commands) rows->add(commandRow(context, available));
        card->add(context.disclosed(id, rows));
    }
    card->padding(14)->background(SorvelPalette::card, Shape::rounded(14))->border(SorvelPalette::line);
    return fillWidth(card);
}

namespace {

QWidget* groupHeader(const DeveloperCardContext& context, const std::string& id, const QString& name,
                     const QString& caption, const std::string& symbol, std::int64_t total,
                     const std::vector<DeveloperFinding>& findings, const std::vector<QString>& pills) {
    DeveloperCleanerController& c = context.controller;
    const bool open = context.headerOpen(id);
    auto* disclosure = new SorvelLinkButton(open ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
    disclosure->setAccessibleName((open ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + name);
    // The owner is the receiver, so the connection ends when it is destroyed. The callback and the
    // id are copied, because the context is only borrowed while the header is built.
    QObject::connect(disclosure, &QAbstractButton::clicked, context.owner,
                     [toggle = context.toggleExpanded, id] { toggle(id); });
    auto* row = HStack(Qt::AlignVCenter, 10, {disclosure});
    const auto cleanable = DeveloperCleanerController::cleanableFindings(findings);
    if (!findings.empty()) {
        using GroupSelection = DeveloperCleanerController::GroupSelection;
        const auto state = c.selectionState(findings);
        // The box needs at least one finding that can be cleaned and an idle controller. Otherwise
        // it is still drawn, but faded and disabled, so the headers keep the same layout.
        const bool enabled = !cleanable.empty() && !c.isBusy();
        // Three states: a partly selected group shows a bar, so a ticked row never sits under an empty box.
        auto* symbol = new SymbolView(state == GroupSelection::all    ? "checkmark.square.fill"
                                      : state == GroupSelection::some ? "minus.square.fill"
                                                                      : "square",
                                      15, enabled ? SorvelPalette::violet : SorvelPalette::inkMuted.withOpacity(0.5));
        auto* box = new PlainButton(symbol);
        box->setFocusPolicy(Qt::StrongFocus);
        box->setAccessibleName(QStringLiteral("Select everything that can be cleaned in ") + name);
        // The symbol alone tells a screen reader nothing about the three states, so the
        // description puts them into words.
        box->setAccessibleDescription(state == GroupSelection::some  ? "Some selected"
                                      : state == GroupSelection::all ? "All selected"
                                                                     : "None selected");
        box->setEnabled(enabled);
        // Findings and state are copies from the time of building, while the controller and the
        // telemetry are held by reference and must outlive the connection.
        QObject::connect(
            box, &QAbstractButton::clicked, context.owner, [&c, &telemetry = context.telemetry, findings, state] {
                // A group with none or some selected becomes fully selected; only a full one is
                // cleared. With two of five ticked, a click therefore selects the rest.
                c.setGroupSelected(findings, state != GroupSelection::all);
                // This comes after the change, so the count is the new one. It covers the whole
                // selection, not just this group.
                telemetry.trackFeatureAction(
                    SorvelFeature::developer, TelemetryAction::selectAll,
                    {{"selected_count",
                      SorvelTelemetryProperty::number(static_cast<std::int64_t>(c.selectedFindings().size()))}});
            });
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->add(box);
    }
    row->add(new SymbolView(symbol, 16, SorvelPalette::violet));
    auto* nameRow = HStack(Qt::AlignVCenter, 6, {styled(name, 14, std::nullopt, FontWeight::semibold)});
    for (const QString& pill : pills) nameRow->add(new SorvelPill(pill));
    // The spacer takes the spare width, which keeps the name and its pills together on the left.
    nameRow->add(Spacer{});
    auto* captionText = new Text(
        caption,
        TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .truncates = true, .truncationMode = Qt::ElideMiddle});
    row->add(fillWidth(VStack(Qt::AlignLeft, 2, {fillWidth(nameRow), captionText})));
    // Without findings there is no total to show, and a zero would look like a measured size.
    if (!findings.empty()) row->add(styled(byteCount(total), 14, std::nullopt, FontWeight::semibold));
    return fillWidth(row);
}

// Builds one finding's row from left to right: a check box or the reason it has none, the texts,
// the sizes and the details button. Optional lines are left out when they have nothing to say, so
// rows differ in height.
QWidget* findingRow(const DeveloperCardContext& context, const DeveloperFinding& finding) {
    DeveloperCleanerController& c = context.controller;
    const bool kept = c.kept->contains(finding.id());
    auto* row = HStack(Qt::AlignTop, 12, {});
    if (finding.canClean()) {
        auto* box = new SorvelCheckBoxToggle(QString(), c.isSelected(finding));
        box->setAccessibleName(QStringLiteral("Select ") + qs(finding.name));
        box->setEnabled(!c.isBusy());
        // The new value is fixed when the row is built, as the opposite of the selection at that
        // time. The click does not read the box's own state, so the controller remains the one
        // source for it.
        QObject::connect(box, &QAbstractButton::clicked, context.owner,
                         [&c, finding, on = !c.isSelected(finding)] { c.setSelected(finding, on); });
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->add(box);
    } else {
        // There are two reasons for a missing check box: the tool manages the storage itself, or
        // the finding cannot be cleaned at present. The symbol, the tooltip and the accessible
        // name must all give the same one.
        const bool managed = finding.kind == DeveloperStorageKind::managed;
        auto* symbol = new SymbolView(managed ? "eye" : "hourglass", 14, SorvelPalette::inkMuted);
        symbol->setToolTip(managed ? QStringLiteral("Managed by its tool. Sorvel only shows its size.")
                                   : QStringLiteral("Can't be cleaned right now"));
        symbol->setAccessibleName(managed ? QStringLiteral("Managed by its tool")
                                          : QStringLiteral("Can't be cleaned right now"));
        row->add(symbol);
    }
    // A kept finding changes the badge's words but not its colour, which still follows the kind.
    Box* badge =
        padded(styled(kept ? QStringLiteral("Kept for now") : qs(title(finding.kind)), 10, kindColor(finding.kind)),
               Edges::symmetric(7, 3));
    badge->background(SorvelPalette::fill, Shape::capsule());
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Two findings of one rule share a title: the name tells them apart.
    auto* name = new Text(
        qs(finding.name),
        TextStyle{.size = 12, .weight = FontWeight::semibold, .truncates = true, .truncationMode = Qt::ElideMiddle});
    auto* body = VStack(Qt::AlignLeft, 4, {fillWidth(HStack(Qt::AlignVCenter, 8, {fillWidth(name), badge}))});
    if (const auto line = Rules::titleLine(finding)) body->add(styled(qs(*line), 11, SorvelPalette::ink));
    body->add(styled(qs(finding.consequence), 11, SorvelPalette::inkMuted, std::nullopt, true));
    if (finding.note) body->add(styled(qs(*finding.note), 11, SorvelPalette::inkMuted, std::nullopt, true));
    if (const auto line = Rules::readinessLine(finding); !line.text.empty())
        body->add(styled(qs(line.text), 11, SorvelPalette::amber, std::nullopt, true));
    // Only the finding being rechecked gets the stop link; the others still offer their own
    // recheck, disabled while the controller is busy.
    if (c.recheckingID.get() == finding.id()) {
        auto* stop = new SorvelLinkButton(QStringLiteral("Stop recheck"));
        // Once a stop has been requested the link is disabled, so the same recheck is not asked to
        // stop twice.
        stop->setEnabled(!c.cancellationRequested.get());
        QObject::connect(stop, &QAbstractButton::clicked, context.owner, [&c] { c.stop(); });
        body->add(HStack(Qt::AlignVCenter, 8, {styled(QStringLiteral("Rechecking…"), 11), stop, Spacer{}}));
    } else if (finding.recheckCandidate) {
        auto* recheck = new SorvelLinkButton(QStringLiteral("Recheck this location"));
        recheck->setAccessibleName(QStringLiteral("Recheck ") + qs(finding.name));
        recheck->setEnabled(!c.isBusy());
        QObject::connect(recheck, &QAbstractButton::clicked, context.owner, [&c, finding] { c.recheck(finding); });
        body->add(recheck);
    }
    row->add(fillWidth(body));
    auto* sizes = VStack(Qt::AlignRight, 2, {styled(byteCount(finding.bytes), 13, std::nullopt, FontWeight::semibold)});
    // The second size appears only when cleaning frees less than the finding takes up. With 900
    // bytes of which 600 can go, the row shows both; when all of it can go, the one size says
    // enough.
    if (finding.canClean() && finding.removableBytes() < finding.bytes)
        sizes->add(styled(byteCount(finding.removableBytes()) + QStringLiteral(" frees"), 11, SorvelPalette::inkMuted));
    row->add(sizes);
    auto* details = new SorvelButton(QStringLiteral("Details"), false);
    details->setAccessibleName(QStringLiteral("Details for ") + qs(finding.name));
    QObject::connect(details, &QAbstractButton::clicked, context.owner,
                     [show = context.showDetails, finding] { show(finding); });
    row->add(details);
    if (kept) {
        // The effect fades the whole row with everything in it, but its controls still take
        // clicks. The row takes ownership of the effect, so nothing has to delete it.
        auto* fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(0.72);
        row->setGraphicsEffect(fade);
    }
    return fillWidth(row);
}

// Builds a command's row with a single button: Stop while this command runs, Run otherwise. The
// output and the result appear below the row whose command they belong to.
QWidget* commandRow(const DeveloperCardContext& context, const DeveloperCommandAvailability& available) {
    DeveloperCleanerController& c = context.controller;
    const auto& command = available.command;
    const auto& shown = c.commandRun.get();
    // The controller holds one run at a time for all rows. Comparing ids finds the row it belongs
    // to, and a true result also means there is a run, which the uses below depend on.
    const bool ours = shown && shown->commandID == available.id();
    QWidget* button = nullptr;
    if (ours && shown->isRunning()) {
        auto* stop = new SorvelButton(QStringLiteral("Stop"), false);
        QObject::connect(stop, &QAbstractButton::clicked, context.owner, [&c] {
            // The task is fetched at the time of the click and may be gone by then, so it is
            // checked first. This only asks it to stop; the row changes when the controller's run
            // does.
            if (auto task = c.commandTask()) task->request_stop();
        });
        button = stop;
    } else {
        auto* run = new SorvelButton(QStringLiteral("Run…"), false);
        run->setAccessibleName(QStringLiteral("Run ") + qs(command.displayCommand));
        // A command running in another row disables this button too, so a second one cannot be
        // started beside it.
        run->setEnabled(!c.isBusy() && !(shown && shown->isRunning()));
        // The click only asks for confirmation and starts nothing itself. The command is copied
        // into the slot, as the list it came from lasts only while the card is built.
        QObject::connect(run, &QAbstractButton::clicked, context.owner,
                         [confirm = context.confirmRun, available] { confirm(available); });
        button = run;
    }
    const TextStyle mono{
        .size = 11, .design = FontDesign::code, .color = SorvelPalette::ink, .wraps = true, .selectable = true};
    auto* icon = new SymbolView("terminal", 13, SorvelPalette::violet);
    icon->setFixedWidth(16);
    // The icon adds nothing to the title beside it, so screen readers pass over it.
    Accessibility::setHidden(icon);
    auto* texts =
        VStack(Qt::AlignLeft, 4,
               {styled(qs(command.title), 12, std::nullopt, FontWeight::semibold),
                styled(qs(command.detail + " " + command.keeps), 11, SorvelPalette::inkMuted, std::nullopt, true),
                new Text(qs(command.displayCommand), mono)});
    auto* column = VStack(Qt::AlignLeft, 10, {fillWidth(HStack(Qt::AlignTop, 12, {icon, fillWidth(texts), button}))});
    if (ours) column->add(commandRunStatus(context, *shown));
    column->padding(10)->background(SorvelPalette::fill, Shape::rounded(10));
    return fillWidth(column);
}

// Shows a run in one of two forms: a spinner with the output so far, or the outcome with the
// output folded away and a link to dismiss it.
QWidget* commandRunStatus(const DeveloperCardContext& context, const DeveloperCommandRun& run) {
    auto* status = VStack(Qt::AlignLeft, 6, {});
    if (run.isRunning()) {
        status->add(HStack(Qt::AlignVCenter, 8,
                           {new SorvelSpinner(12, SorvelPalette::inkMuted), styled(QStringLiteral("Running…"), 11)}));
        // The state holds a string only while the command runs, and std::get throws for any other
        // alternative. It must therefore stay behind the isRunning check.
        const auto& output = std::get<std::string>(run.state);
        if (!output.empty()) status->add(commandOutputBox(output));
        return fillWidth(status);
    }
    // Reached only after the running case has returned, so a finished result is expected here and
    // is used without a null check.
    const auto* finished = run.finished();
    const auto line = Rules::commandOutcome(*finished);
    const DynamicColor colour = line.succeeded ? SorvelPalette::green : SorvelPalette::amber;
    status->add(HStack(Qt::AlignTop, 6,
                       {new SymbolView(std::string(line.symbol), 11, colour),
                        fillWidth(styled(qs(line.text), 11, colour, FontWeight::medium, true))}));
    if (!finished->output.empty()) {
        // "Tool output", collapsed until the user opens it.
        auto* box = commandOutputBox(finished->output);
        // A child widget appears along with its parent unless it is hidden explicitly, so without
        // this the output would start open.
        box->hide();
        auto* chevron = new SymbolView("chevron.right", 9, SorvelPalette::inkMuted);
        auto* disclosure =
            new PlainButton(HStack(Qt::AlignVCenter, 6, {chevron, styled(QStringLiteral("Tool output"), 11)}));
        disclosure->setObjectName(QStringLiteral("toolOutputDisclosure"));
        // This is the one click here that changes widgets directly. The box and the arrow belong
        // to the same status as the button, so they are there whenever it can be clicked. The open
        // state lives only in the widgets, and a rebuilt card starts closed again.
        QObject::connect(disclosure, &QAbstractButton::clicked, context.owner, [box, chevron] {
            box->setVisible(!box->isVisible());
            // The visibility has just changed, so this reads the new state: turned by 90 degrees,
            // the arrow points down while the output is open.
            chevron->setRotation(box->isVisible() ? 90 : 0);
        });
        status->add(disclosure);
        status->add(box);
    }
    auto* dismiss = new SorvelLinkButton(QStringLiteral("Dismiss"));
    DeveloperCleanerController& c = context.controller;
    QObject::connect(dismiss, &QAbstractButton::clicked, context.owner, [&c] { c.dismissCommandResult(); });
    status->add(dismiss);
    return fillWidth(status);
}

// Shows output in a scrolling box that grows with the text up to a height of 140, so a long log
// cannot push the rest of the card away. Live and finished output both use it, and the text can be
// selected for copying.
QWidget* commandOutputBox(const std::string& output) {
    const TextStyle mono{.size = 11, .design = FontDesign::code, .wraps = true, .selectable = true};
    auto* text = padded(new Text(qs(output), mono), Edges::all(10));
    auto* scroll = new ScrollView(text);
    scroll->setObjectName(QStringLiteral("commandOutput"));
    scroll->setMaximumHeight(140);
    // The extra box adds no padding. It is there to carry the background and the rounded corners,
    // which then stay in place while the text scrolls inside.
    Box* box = padded(scroll, Edges::all(0));
    box->background(SorvelPalette::card, Shape::rounded(8));
    return fillWidth(box);
}

}  // namespace

}  // namespace sorvel
