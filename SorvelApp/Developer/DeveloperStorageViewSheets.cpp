/*
 * Handles the confirmations and sheets of the Developer screen. A confirmation gathers what the
 * user is about to approve and passes on a closure that records the action and calls the
 * controller. The details, safeguards and code folder sheets each build a content widget with a
 * close callback and hand it to one shared method, which shows it in the window or deletes it.
 * That method also keeps the two fields that describe the open sheet: the sheet itself and the
 * finding being inspected.
 */
#include "SorvelApp/Developer/DeveloperStorageView.h"

#include "SorvelApp/Developer/DeveloperStorageViewParts.h"
#include "SorvelApp/Cleanup/PermanentDeleteConfirmation.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/SorvelTelemetryProperty.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "platform/SaturatingMath.h"

#include <QtCore/QPointer>

namespace sorvel {

namespace Rules = DeveloperScreenRules;
using namespace DeveloperStorageViewParts;

// Asks before a tool command runs. The closure holds its own copy of the command and a weak
// pointer to the controller, so an open confirmation does not keep the controller alive, and
// nothing runs if it has gone.
void DeveloperStorageView::confirmRun(const DeveloperCommandAvailability& available) {
    const auto texts = Rules::commandConfirmation(available.command);
    // The action is counted when the user confirms, even if the controller then turns the run down.
    auto run = [this, weak = std::weak_ptr(services_.controller), available] {
        services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::runCommand);
        if (auto c = weak.lock()) c->runCommand(available);
    };
    const QString action = qs(Rules::runCommandAction);
    // A confirm service, when one is set, takes the place of the built-in dialog and receives the
    // same texts and closure.
    if (services_.confirm) {
        services_.confirm(qs(texts.title), qs(texts.message), action, run);
        return;
    }
    SorvelDialog::presentSheet(qs(texts.title), std::nullopt, qs(texts.message), {}, action,
                               SorvelDialog::Intent::destructive, run);
}

// Asks before a permanent deletion. The list is taken by value and copied into the closure, so
// what gets cleaned is the list that was confirmed, even if the selection changes while the
// question is open. An empty list asks nothing.
void DeveloperStorageView::confirmDeletion(std::vector<DeveloperFinding> findings) {
    if (findings.empty()) return;
    QString message =
        QStringLiteral("These items will be permanently deleted. They won't go to Trash, and this cannot be undone.");
    auto clean = [this, weak = std::weak_ptr(services_.controller), findings] {
        // Counted on confirmation and before the cleanup starts, so the number is what was asked
        // for and not what was in fact deleted.
        services_.telemetry.trackFeatureAction(
            SorvelFeature::developer, TelemetryAction::cleanSelection,
            {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(findings.size()))}});
        if (auto c = weak.lock()) c->clean(findings);
    };
    // One finding gives "Permanently delete 1 item?" and three give "Permanently delete 3 items?".
    // The title and the message above go to the confirm service; the built-in sheet is given
    // names, sizes and locations instead.
    const QString title = QStringLiteral("Permanently delete %1 %2?")
                              .arg(findings.size())
                              .arg(findings.size() == 1 ? QStringLiteral("item") : QStringLiteral("items"));
    if (services_.confirm) {
        services_.confirm(title, message, QStringLiteral("Delete Permanently"), clean);
        return;
    }
    std::vector<std::string> names;
    std::vector<FileURL> urls;
    std::int64_t total = 0;
    for (const auto& finding : findings) {
        names.push_back(finding.name);
        urls.push_back(finding.url);
        // Adds what cleaning would free and not the full size, so the total agrees with the
        // "frees" figure of the rows. The addition saturates, so very large sizes cannot wrap
        // round to a negative total.
        total = SaturatingMath::addBytes(total, finding.removableBytes());
    }
    PermanentDeleteConfirmation::presentDeleteConfirmationSheet(names, total, urls, std::nullopt,
                                                                QStringLiteral("Delete Permanently"), clean);
}

// Records the finding as inspected before presenting it. If the sheet cannot be shown, present()
// takes the record back.
void DeveloperStorageView::showDetails(const DeveloperFinding& finding) {
    inspected_ = finding;
    services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::inspect);
    QPointer<DeveloperStorageView> self(this);
    // The content is built before the sheet exists, so the callback cannot capture the sheet. It
    // reads sheet_ when it is called, and the QPointer turns it into a no-op once the view has
    // been destroyed.
    present(detailsContent(finding,
                           [self] {
                               if (self && self->sheet_) Sheets::end(self->sheet_, 0);
                           }),
            finding);
}

void DeveloperStorageView::showSafeguards() {
    services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::viewSafeguards);
    QPointer<DeveloperStorageView> self(this);
    present(safeguardsContent([self] {
                if (self && self->sheet_) Sheets::end(self->sheet_, 0);
            }),
            std::nullopt);
}

void DeveloperStorageView::openCodeFolders() {
    QPointer<DeveloperStorageView> self(this);
    present(codeFoldersContent([self] {
                if (self && self->sheet_) Sheets::end(self->sheet_, 0);
            }),
            std::nullopt);
}

// Takes ownership of the content. The finding is used only as a sign that inspected_ belongs to
// this call.
void DeveloperStorageView::present(QWidget* content, std::optional<DeveloperFinding> finding) {
    QWidget* host = window();
    // Without a visible window that can take a sheet, no one else will own the content, so it is
    // deleted here. A failed safeguards or folders sheet passes no finding and leaves inspected_
    // alone, as it may describe a details sheet that is still open.
    if (!host || !host->isVisible() || !Sheets::canPresent(host)) {
        delete content;
        if (finding) inspected_.reset();
        return;
    }
    QPointer<DeveloperStorageView> self(this);
    // Both fields are cleared when the sheet ends, so the close callbacks find no sheet to end a
    // second time. The view may be gone by then, which is why it is tested first.
    sheet_ = Sheets::present(host, content, [self](int) {
        if (!self) return;
        self->sheet_ = nullptr;
        self->inspected_.reset();
    });
}

// Lays out one finding in full. The widget is a snapshot of the finding passed in, and it has no
// code to follow later changes.
QWidget* DeveloperStorageView::detailsContent(const DeveloperFinding& finding, std::function<void()> close) {
    DeveloperCleanerController& c = controller();
    auto* column = VStack(Qt::AlignLeft, 16, {});
    column->add(
        fillWidth(HStack(Qt::AlignVCenter, 10,
                         {new SymbolView(finding.tool ? std::string(Rules::toolSymbol(*finding.tool)) : "folder", 20,
                                         SorvelPalette::violet),
                          VStack(Qt::AlignLeft, 2,
                                 {styled(qs(finding.title), 20, std::nullopt, FontWeight::semibold),
                                  styled(qs(Rules::displayPath(finding.url, c.home())), 11, SorvelPalette::inkMuted)}),
                          Spacer{}, styled(byteCount(finding.bytes), 18, std::nullopt, FontWeight::semibold)})));
    // Adds a heading with its text, or nothing when the text is empty, so a finding without
    // restore or guidance text leaves no bare heading.
    const auto fact = [&](const QString& label, const std::string& value) {
        if (value.empty()) return;
        column->add(VStack(Qt::AlignLeft, 3,
                           {styled(label, 11, SorvelPalette::violet, FontWeight::semibold),
                            styled(qs(value), 12, std::nullopt, std::nullopt, true)}));
    };
    // A finding without a note falls back on the title of its kind, so this section has text even
    // then.
    fact(QStringLiteral("What it is"), finding.note.value_or(std::string(title(finding.kind))));
    fact(QStringLiteral("If it goes"), finding.consequence);
    fact(QStringLiteral("To get it back"), finding.restore.value_or(""));
    fact(QStringLiteral("Good to know"), finding.guidance.value_or(""));
    if (const auto line = Rules::readinessLine(finding); !line.text.empty())
        column->add(new SorvelNotice(qs(line.text), "exclamationmark.circle"));
    auto* keep = new SorvelButton(
        c.kept->contains(finding.id()) ? QStringLiteral("Stop keeping") : QStringLiteral("Keep for now"), false);
    keep->setEnabled(!c.isBusy());
    // The label was chosen when the sheet was built and is not updated, so the sheet closes right
    // after the toggle.
    connect(keep, &QAbstractButton::clicked, this, [this, finding, close] {
        controller().toggleKeep(finding);
        close();
    });
    auto* done = new SorvelButton(QStringLiteral("Done"), true);
    // Escape triggers this button, so leaving by the keyboard takes the same path as a click.
    done->setShortcut(Qt::Key_Escape);
    connect(done, &QAbstractButton::clicked, this, close);
    column->add(fillWidth(HStack(Qt::AlignVCenter, 10, {keep, Spacer{}, done})));
    column->padding(30)->background(SorvelPalette::canvas);
    column->setFixedWidth(620);
    return column;
}

QWidget* DeveloperStorageView::safeguardsContent(std::function<void()> close) {
    auto* column =
        VStack(Qt::AlignLeft, 16, {styled(qs(Rules::safeguardsButton), 20, std::nullopt, FontWeight::semibold)});
    for (const auto& safeguard : Rules::safeguards)
        column->add(new SorvelNotice(qs(safeguard.text), std::string(safeguard.symbol)));
    auto* understood = new SorvelButton(qs(Rules::understood), true);
    understood->setShortcut(Qt::Key_Escape);
    connect(understood, &QAbstractButton::clicked, this, close);
    column->add(fillWidth(HStack(Qt::AlignVCenter, 0, {Spacer{}, understood})));
    column->padding(30)->background(SorvelPalette::canvas);
    column->setFixedWidth(580);
    return column;
}

// Builds the editor for the folders that are scanned. Edits go to the controller at once, so Done
// only closes the sheet and there is nothing to cancel.
QWidget* DeveloperStorageView::codeFoldersContent(std::function<void()> close) {
    DeveloperCleanerController& c = controller();
    auto* column = VStack(Qt::AlignLeft, 16,
                          {styled(QStringLiteral("Code folders"), 20, std::nullopt, FontWeight::semibold),
                           styled(QStringLiteral("Sorvel looks for projects and their build "
                                                 "folders in these folders."),
                                  12, SorvelPalette::inkMuted, std::nullopt, true)});
    // The list follows every edit while the sheet is open.
    auto* folders = VStack(Qt::AlignLeft, 16, {});
    fillWidth(folders);
    // Empties the box and fills it again from the controller. It can run as a result of a click on
    // one of the Remove links it is about to replace, so it relies on clear() to put off deleting
    // them.
    const auto listFolders = [this, folders] {
        clear(folders);
        DeveloperCleanerController& c = controller();
        for (const FileURL& root : c.projectRoots.get()) {
            auto* remove = new SorvelLinkButton(QStringLiteral("Remove"));
            remove->setAccessibleName(QStringLiteral("Remove ") + qs(root.lastPathComponent()));
            // The root is captured by value, because the list being looped over is replaced when a
            // folder is removed.
            connect(remove, &QAbstractButton::clicked, this, [this, root] { controller().removeProjectRoot(root); });
            folders->add(fillWidth(HStack(Qt::AlignVCenter, 8,
                                          {new SymbolView("folder", 12, SorvelPalette::violet),
                                           styled(qs(Rules::displayPath(root, c.home())), 12), Spacer{}, remove})));
        }
        // An empty box is hidden so that it does not leave a gap in the column's spacing.
        folders->setVisible(!c.projectRoots.get().empty());
    };
    // The first call fills the list for the opening sheet, and the observation below repeats it
    // after changes.
    listFolders();
    Observe::changes(folders, c.projectRoots, listFolders);
    column->add(folders);
    auto* add = new SorvelButton(QStringLiteral("Add folder…"), false);
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (!services_.chooseFolder) return;
        // An empty answer from the chooser adds nothing. A folder that is already listed is turned
        // away by addProjectRoot.
        if (const auto folder = services_.chooseFolder()) controller().addProjectRoot(*folder);
    });
    auto* suggested = new SorvelLinkButton(QStringLiteral("Use suggested folders"));
    // Drops the stored list, so folders the user added by hand go with it.
    connect(suggested, &QAbstractButton::clicked, this, [this] { controller().useSuggestedRoots(); });
    auto* done = new SorvelButton(QStringLiteral("Done"), true);
    done->setShortcut(Qt::Key_Escape);
    connect(done, &QAbstractButton::clicked, this, close);
    column->add(fillWidth(HStack(Qt::AlignVCenter, 10, {add, suggested, Spacer{}, done})));
    column->padding(28)->background(SorvelPalette::canvas);
    column->setFixedWidth(520);
    return column;
}

}  // namespace sorvel
