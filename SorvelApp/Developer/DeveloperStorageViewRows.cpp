/*
 * Builds the cards and rows of the Developer screen as fresh widgets from the controller's current
 * state. A project or tool card starts with a shared header and, while its rows are shown, adds a
 * row per finding; a tool card also adds a row per command. Clicks go to the controller or to the
 * view's own methods. Labels, check marks and enabled states are worked out when a row is built,
 * so a later change shows once the rows are built again. The opening and closing marks tell one
 * such build which group to animate.
 */
#include "SorvelApp/Developer/DeveloperStorageView.h"

#include "SorvelApp/Developer/DeveloperStorageViewParts.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/SorvelTelemetryProperty.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Reveal.h"

#include <QtWidgets/QGraphicsOpacityEffect>

namespace sorvel {

namespace Rules = DeveloperScreenRules;
using namespace DeveloperStorageViewParts;

namespace {

// Kinds that share a case share a color. The switch has no default, so review and managed are
// listed by name and leave through the muted return, which also covers a value outside the enum.
DynamicColor kindColor(DeveloperStorageKind kind) {
    switch (kind) {
    case DeveloperStorageKind::rebuilds:
    case DeveloperStorageKind::downloads:
    case DeveloperStorageKind::logs: return SorvelPalette::green;
    case DeveloperStorageKind::oldVersions:
    case DeveloperStorageKind::dependencies: return SorvelPalette::amber;
    case DeveloperStorageKind::buildOutput: return SorvelPalette::violet;
    case DeveloperStorageKind::review:
    case DeveloperStorageKind::managed: break;
    }
    return SorvelPalette::inkMuted;
}

}  // namespace

// Wraps a group's finished rows for display. A group that was just opened or closed gets an
// animated Reveal, and any other group gets its rows back as they are.
QWidget* DeveloperStorageView::disclosed(const std::string& id, Box* rows) {
    rows->padding(Edges{10, 0, 0, 0});
    fillWidth(rows);
    const auto motion = Animation::easeInOut(0.22);
    // The mark is cleared as soon as it is used, so the animation plays for one build. Left set,
    // it would make the rows slide open again on each later rebuild.
    if (opening_ == id) {
        opening_.reset();
        auto* reveal = new Reveal(rows, 0);
        reveal->animateTo(1, motion, false);
        return fillWidth(reveal);
    }
    // A closing group is still built with its rows, so that there is something to shrink from 1 to
    // 0. The refresh at the end of the animation then builds the screen again, this time with the
    // mark already cleared.
    if (closing_ == id) {
        closing_.reset();
        auto* reveal = new Reveal(rows, 1);
        reveal->animateTo(0, motion, false, [this] { refresh(); });
        return fillWidth(reveal);
    }
    return rows;
}

QWidget* DeveloperStorageView::projectCard(const DeveloperGroup& group) {
    DeveloperCleanerController& c = controller();
    // The group's id has to belong to a project of the current result, because the optional is
    // dereferenced without a test. The project is copied, so the card does not depend on the
    // controller's map.
    const DeveloperProject project = *c.project(group.id);
    // The first ecosystem in the list decides the symbol, and a project with none gets a plain
    // folder.
    const std::string symbol = project.ecosystems.empty()
                                   ? std::string("folder")
                                   : std::string(Rules::ecosystemSymbol(project.ecosystems.front()));
    auto* card = VStack(Qt::AlignLeft, 0,
                        {groupHeader(group.id, qs(project.name), qs(Rules::displayPath(project.url, c.home())), symbol,
                                     sum(group.findings), group.findings)});
    // The rows are created only while the group shows them, so a collapsed card costs no more than
    // its header.
    if (showsRows(group.id)) {
        auto* rows = VStack(Qt::AlignLeft, 10, {});
        for (const auto& finding : group.findings) rows->add(findingRow(finding));
        card->add(disclosed(group.id, rows));
    }
    card->padding(14)->background(SorvelPalette::card, Shape::rounded(14))->border(SorvelPalette::line);
    return fillWidth(card);
}

// Works like projectCard, with the tool's raw value as the id that expansion and animation go by.
// The findings may be empty: a tool that has nothing but commands still gets a card, and its
// caption is given the number of commands.
QWidget* DeveloperStorageView::toolGroup(DeveloperTool tool, const std::vector<DeveloperFinding>& findings) {
    DeveloperCleanerController& c = controller();
    const std::string id(rawValue(tool));
    const auto commands = c.commands(tool);
    auto* card =
        VStack(Qt::AlignLeft, 0,
               {groupHeader(id, qs(title(tool)), qs(Rules::groupCaption(findings, static_cast<int>(commands.size()))),
                            std::string(Rules::toolSymbol(tool)), sum(findings), findings)});
    if (showsRows(id)) {
        auto* rows = VStack(Qt::AlignLeft, 10, {});
        for (const auto& finding : findings) rows->add(findingRow(finding));
        // Commands follow the findings inside the same box, so both open and close together.
        for (const auto& available : commands) rows->add(commandRow(available));
        card->add(disclosed(id, rows));
    }
    card->padding(14)->background(SorvelPalette::card, Shape::rounded(14))->border(SorvelPalette::line);
    return fillWidth(card);
}

// Draws the line at the top of a card: disclosure arrow, group check box, symbol, names and total.
// With no findings there is nothing to select or add up, so the check box and the total are left
// out.
QWidget* DeveloperStorageView::groupHeader(const std::string& id, const QString& name, const QString& caption,
                                           const std::string& symbol, std::int64_t total,
                                           const std::vector<DeveloperFinding>& findings) {
    DeveloperCleanerController& c = controller();
    // A search shows every group as open, whether or not its id is in expanded_, so that matches
    // are not hidden behind a closed arrow.
    const bool open = expanded_.contains(id) || !query_.isEmpty();
    auto* disclosure = new SorvelLinkButton(open ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
    disclosure->setAccessibleName((open ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + name);
    connect(disclosure, &QAbstractButton::clicked, this, [this, id] { toggleExpanded(id); });
    auto* row = HStack(Qt::AlignVCenter, 10, {disclosure});
    const auto cleanable = DeveloperCleanerController::cleanableFindings(findings);
    if (!findings.empty()) {
        const auto state = c.selectionState(findings);
        // The box is checked for a full selection only. A partial one looks unchecked, and the
        // accessible description below is what tells it apart from none.
        auto* box = new SorvelCheckBoxToggle(QString(), state == DeveloperCleanerController::GroupSelection::all);
        box->setAccessibleName(QStringLiteral("Select everything that can be cleaned in ") + name);
        box->setAccessibleDescription(state == DeveloperCleanerController::GroupSelection::some  ? "Some selected"
                                      : state == DeveloperCleanerController::GroupSelection::all ? "All selected"
                                                                                                 : "None selected");
        // The box still appears when none of the findings can be cleaned, but it is disabled, as
        // it is during a scan or cleanup.
        box->setEnabled(!cleanable.empty() && !c.isBusy());
        // The handler uses the state from when the header was built. With 2 of 5 cleanable
        // findings selected the state is some, so a click selects all 5; with all 5 selected, a
        // click clears them. Selecting a group also ends the keeping of its kept findings, through
        // setSelected.
        connect(box, &QAbstractButton::clicked, this, [this, findings, state] {
            controller().setGroupSelected(findings, state != DeveloperCleanerController::GroupSelection::all);
            // Reported after the change, so the number is the new selection across the whole
            // screen and not this group's share.
            services_.telemetry.trackFeatureAction(
                SorvelFeature::developer, TelemetryAction::selectAll,
                {{"selected_count",
                  SorvelTelemetryProperty::number(static_cast<std::int64_t>(controller().selectedFindings().size()))}});
        });
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->add(box);
    }
    row->add(new SymbolView(symbol, 16, SorvelPalette::violet));
    row->add(fillWidth(
        VStack(Qt::AlignLeft, 2,
               {styled(name, 14, std::nullopt, FontWeight::semibold), styled(caption, 11, SorvelPalette::inkMuted)})));
    if (!findings.empty()) row->add(styled(byteCount(total), 14, std::nullopt, FontWeight::semibold));
    return fillWidth(row);
}

// Draws one finding: a check box or a status symbol, the texts, an optional recheck line, the
// sizes and the Details button. The handlers capture a copy of the finding, so they do not depend
// on the list it was passed from.
QWidget* DeveloperStorageView::findingRow(const DeveloperFinding& finding) {
    DeveloperCleanerController& c = controller();
    const bool kept = c.kept->contains(finding.id());
    auto* row = HStack(Qt::AlignTop, 12, {});
    if (finding.canClean()) {
        auto* box = new SorvelCheckBoxToggle(QString(), c.isSelected(finding));
        box->setAccessibleName(QStringLiteral("Select ") + qs(finding.name));
        box->setEnabled(!c.isBusy());
        // The wanted value is fixed when the row is built, as the opposite of what the box shows
        // then. Clicking the same row twice before a rebuild therefore asks for the same state
        // twice.
        connect(box, &QAbstractButton::clicked, this,
                [this, finding, on = !c.isSelected(finding)] { controller().setSelected(finding, on); });
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->add(box);
    } else {
        // A finding that cannot be cleaned has no check box. The symbol separates one that is
        // managed by its tool from one that is held back for another reason.
        const bool managed = finding.kind == DeveloperStorageKind::managed;
        auto* symbol = new SymbolView(managed ? "eye" : "hourglass", 14, SorvelPalette::inkMuted);
        symbol->setToolTip(managed ? QStringLiteral("Managed by its tool. Sorvel only shows its size.")
                                   : QStringLiteral("Can't be cleaned right now"));
        symbol->setAccessibleName(managed ? QStringLiteral("Managed by its tool")
                                          : QStringLiteral("Can't be cleaned right now"));
        row->add(symbol);
    }
    // Keeping changes the badge's words but not its color, which still follows the kind.
    auto* badge = styled(kept ? QStringLiteral("Kept for now") : qs(title(finding.kind)), 10, kindColor(finding.kind));
    auto* body =
        VStack(Qt::AlignLeft, 4,
               {fillWidth(HStack(Qt::AlignVCenter, 8,
                                 {styled(qs(finding.title), 13, std::nullopt, FontWeight::medium), badge, Spacer{}})),
                styled(qs(finding.consequence), 11, SorvelPalette::inkMuted, std::nullopt, true)});
    if (const auto line = Rules::readinessLine(finding); !line.text.empty())
        body->add(styled(qs(line.text), 11, SorvelPalette::amber, std::nullopt, true));
    // The finding under recheck offers Stop in place of the recheck link. After a stop is asked
    // for, the link is disabled until the recheck ends, since a second request would do nothing.
    if (c.recheckingID.get() == finding.id()) {
        auto* stop = new SorvelLinkButton(QStringLiteral("Stop recheck"));
        stop->setEnabled(!c.cancellationRequested.get());
        connect(stop, &QAbstractButton::clicked, this, [this] { controller().stop(); });
        body->add(HStack(Qt::AlignVCenter, 8, {styled(QStringLiteral("Rechecking…"), 11), stop, Spacer{}}));
    } else if (finding.recheckCandidate) {
        auto* recheck = new SorvelLinkButton(QStringLiteral("Recheck this location"));
        recheck->setAccessibleName(QStringLiteral("Recheck ") + qs(finding.name));
        recheck->setEnabled(!c.isBusy());
        connect(recheck, &QAbstractButton::clicked, this, [this, finding] { controller().recheck(finding); });
        body->add(recheck);
    }
    row->add(fillWidth(body));
    auto* sizes = VStack(Qt::AlignRight, 2, {styled(byteCount(finding.bytes), 13, std::nullopt, FontWeight::semibold)});
    // The second figure appears when cleaning frees less than the full size. A finding of 500
    // bytes with 300 removable shows both numbers, while one that is removable in full shows a
    // single number.
    if (finding.canClean() && finding.removableBytes() < finding.bytes)
        sizes->add(styled(byteCount(finding.removableBytes()) + QStringLiteral(" frees"), 11, SorvelPalette::inkMuted));
    row->add(sizes);
    auto* details = new SorvelButton(QStringLiteral("Details"), false);
    details->setAccessibleName(QStringLiteral("Details for ") + qs(finding.name));
    connect(details, &QAbstractButton::clicked, this, [this, finding] { showDetails(finding); });
    row->add(details);
    if (kept) {
        // The row takes ownership of the effect, which dims everything in it, including its
        // buttons, without disabling them.
        auto* fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(0.72);
        row->setGraphicsEffect(fade);
    }
    return fillWidth(row);
}

// Draws a tool command with its Run button and, if the latest run belongs to this command, that
// run's live output or its result.
QWidget* DeveloperStorageView::commandRow(const DeveloperCommandAvailability& available) {
    DeveloperCleanerController& c = controller();
    const auto& command = available.command;
    auto* run = new SorvelButton(QStringLiteral("Run…"), false);
    run->setAccessibleName(QStringLiteral("Run ") + qs(command.title));
    // Checked apart from isBusy, which does not look at commandRun. One run is tracked at a time,
    // so a running command disables the Run button of the others too.
    const bool running = c.commandRun.get() && c.commandRun.get()->isRunning();
    run->setEnabled(!c.isBusy() && !running);
    connect(run, &QAbstractButton::clicked, this, [this, available] { confirmRun(available); });
    auto* column =
        VStack(Qt::AlignLeft, 4,
               {fillWidth(HStack(Qt::AlignVCenter, 8,
                                 {new SymbolView("terminal", 13, SorvelPalette::violet),
                                  styled(qs(command.title), 13, std::nullopt, FontWeight::medium), Spacer{}, run})),
                styled(qs(command.detail), 11, SorvelPalette::inkMuted, std::nullopt, true)});
    const auto& shown = c.commandRun.get();
    // The controller holds a single run, so comparing ids puts its output under the command that
    // started it and nowhere else.
    if (shown && shown->commandID == available.id()) {
        TextStyle mono;
        mono.size = 11;
        mono.design = FontDesign::monospaced;
        mono.wraps = true;
        mono.color = SorvelPalette::inkMuted;
        if (shown->isRunning()) {
            auto* stop = new SorvelLinkButton(QStringLiteral("Stop"));
            connect(stop, &QAbstractButton::clicked, this, [this] {
                // Asks the command's own stop source. The controller's stop() would not reach it,
                // because that one acts on a scan or a recheck.
                if (auto task = controller().commandTask()) task->request_stop();
            });
            column->add(HStack(Qt::AlignVCenter, 8, {styled(QStringLiteral("Running…"), 11), stop, Spacer{}}));
            // While a run is in progress its state holds the output text. The isRunning test above
            // has to come first, as std::get throws when the variant holds the finished result
            // instead.
            column->add(new Text(qs(std::get<std::string>(shown->state)), mono));
        } else {
            // Used without a null test, on the ground that a run that is not running has a
            // finished result.
            const auto* finished = shown->finished();
            auto* close = new SorvelLinkButton(QStringLiteral("Close"));
            connect(close, &QAbstractButton::clicked, this, [this] { controller().dismissCommandResult(); });
            column->add(HStack(
                Qt::AlignVCenter, 8,
                {styled(qs(finished->message), 11, finished->succeeded ? SorvelPalette::green : SorvelPalette::amber),
                 Spacer{}, close}));
            if (!finished->output.empty()) column->add(new Text(qs(finished->output), mono));
        }
    }
    column->padding(10)->background(SorvelPalette::fill, Shape::rounded(10));
    return fillWidth(column);
}

}  // namespace sorvel
