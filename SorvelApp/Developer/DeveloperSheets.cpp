/*
 * Builds the Developer screen's sheets and puts a confirmation in front of running a command or
 * deleting findings. An opening method builds a content widget around closer() and hands it to
 * present(), which either shows it over the host's window or deletes it. The presented sheet is
 * remembered in sheet_, which closer() and chooseCodeFolders() read later, and the dismissal
 * callback clears it together with inspected_. The content widgets keep no model of their own:
 * buttons call the controller, and the observed values it exposes redraw what depends on them.
 */
#include "SorvelApp/Developer/DeveloperSheets.h"

#include "SorvelApp/Developer/Logic/DeveloperScreenRules.h"

#include "SorvelApp/Developer/DeveloperStorageViewParts.h"
#include "SorvelApp/Cleanup/PermanentDeleteConfirmation.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPill.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Shared/FolderPanel.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "platform/DateFormatter.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace sorvel {

namespace Rules = DeveloperScreenRules;
using namespace DeveloperStorageViewParts;

// The controller and host are dereferenced without a check by the methods below, so both must be
// set. The three function hooks may be empty, and each is tested before it is called.
DeveloperSheets::DeveloperSheets(Services services) : services_(std::move(services)) {}

// Content is built before its sheet exists, so the closure cannot capture the sheet. It reads
// sheet_ at the moment it is called instead, and does nothing once the dismissal callback in
// present() has cleared it.
std::function<void()> DeveloperSheets::closer() {
    return lifetime_.guard([this] {
        if (sheet_) Sheets::end(sheet_, 0);
    });
}

// The command is captured by value because the answer comes after this method may have returned
// and the caller's reference may be gone. Both ways of asking receive the same run closure, so the
// counting and the run do not depend on which one is used.
void DeveloperSheets::confirmRun(const DeveloperCommandAvailability& available) {
    const auto texts = Rules::commandConfirmation(available.command);
    // The action is counted when the user confirms, even if the controller then turns the run down.
    auto run = lifetime_.guard([this, available] {
        services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::runCommand);
        controller().runCommand(available);
    });
    const QString action = qs(Rules::runCommandAction);
    // A set hook replaces the dialog entirely. The early return keeps the user from being asked
    // twice.
    if (services_.confirm) {
        services_.confirm(qs(texts.title), qs(texts.message), action, run);
        return;
    }
    DialogSheet::present(qs(texts.title), std::nullopt, qs(texts.message), {}, action,
                         SorvelDialog::Intent::destructive, run);
}

// Does nothing for an empty list, so the question never speaks of 0 items. Otherwise it asks
// through the hook or the delete sheet, and only the clean closure reaches the controller.
void DeveloperSheets::confirmDeletion(std::vector<DeveloperFinding> findings) {
    if (findings.empty()) return;
    QString message =
        QStringLiteral("These items will be permanently deleted. They won't go to Trash, and this cannot be undone.");
    // The closure holds its own copy of the list. What gets cleaned is therefore the list the
    // question was asked about, even if the selection on screen changes while the question is
    // open.
    auto clean = lifetime_.guard([this, findings] {
        services_.telemetry.trackFeatureAction(
            SorvelFeature::developer, TelemetryAction::cleanSelection,
            {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(findings.size()))}});
        controller().clean(findings);
    });
    // One finding gives "Permanently delete 1 item?" and three give "Permanently delete 3 items?".
    // This title and the message above are used only by the hook; the sheet below is given names,
    // total and URLs instead.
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
    // Names and URLs are filled in the same pass, so index i in both lists means the same finding.
    for (const auto& finding : findings) {
        names.push_back(finding.name);
        urls.push_back(finding.url);
        // Adds the removable bytes, not the full size, so the total leaves out what a finding has
        // to keep. With 10 bytes of which 4 are removable, it grows by 4. Plain signed addition
        // past the int64 range would be undefined, hence the helper.
        total = SaturatingMath::addBytes(total, finding.removableBytes());
    }
    PermanentDeleteConfirmation::presentDeleteConfirmationSheet(names, total, urls, std::nullopt,
                                                                QStringLiteral("Delete Permanently"), clean);
}

void DeveloperSheets::showDetails(const DeveloperFinding& finding) {
    // Set before present() because present() is what clears it again, either at once when no sheet
    // can be shown or later when the sheet is dismissed.
    inspected_ = finding;
    services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::inspect);
    present(detailsContent(finding, closer()), finding);
}

void DeveloperSheets::showSafeguards() {
    services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::viewSafeguards);
    present(safeguardsContent(closer()), std::nullopt);
}

// Passes no finding, so a refused presentation leaves inspected_ as it was. Opening is not counted
// here; choosing a folder is counted in chooseCodeFolders().
void DeveloperSheets::openCodeFolders() { present(codeFoldersContent(closer()), std::nullopt); }

// Takes charge of content: it is either handed to Sheets or deleted here. The finding serves only
// to tell whether this call came from showDetails().
void DeveloperSheets::present(QWidget* content, std::optional<DeveloperFinding> finding) {
    QWidget* host = services_.host->window();
    if (!host || !host->isVisible() || !Sheets::canPresent(host)) {
        // The content has not been given to a sheet yet, so returning without the delete would
        // leak it. inspected_ is reset only when this call was for a finding, since otherwise it
        // may belong to a details sheet that is still open.
        delete content;
        if (finding) inspected_.reset();
        return;
    }
    // The result code is ignored because each way of closing needs the same cleanup. Without it,
    // closer() and chooseCodeFolders() would go on using a sheet that has ended.
    sheet_ = Sheets::present(host, content, lifetime_.guard([this](int) {
        sheet_ = nullptr;
        inspected_.reset();
    }));
}

// Builds the details from top to bottom, adding optional parts only when the finding has them.
// Button closures copy what they need from the finding, because the reference need not outlive
// this call while the buttons do.
QWidget* DeveloperSheets::detailsContent(const DeveloperFinding& finding, std::function<void()> close) {
    DeveloperCleanerController& c = controller();
    auto* column = VStack(Qt::AlignLeft, 16, {});
    column->add(new Text(
        QStringLiteral("WHAT THIS IS"),
        TextStyle{.size = 11, .weight = FontWeight::semibold, .tracking = 1, .color = SorvelPalette::inkMuted}));
    auto* name = styled(qs(finding.name), 22, std::nullopt, FontWeight::medium, true);
    auto* size = new Text(byteCount(finding.bytes), TextStyle{.size = 16, .design = FontDesign::monospaced});
    column->add(fillWidth(HStack(Qt::AlignTop, 10, {fillWidth(name), size})));
    // The tool wins when a finding has both a tool and an ecosystem. With neither, the caption
    // stays empty beside the kind's pill.
    std::string caption;
    if (finding.tool)
        caption = title(*finding.tool);
    else if (finding.ecosystem)
        caption = title(*finding.ecosystem);
    column->add(HStack(Qt::AlignVCenter, 8,
                       {new SorvelPill(qs(title(finding.kind))), styled(qs(caption), 11, SorvelPalette::inkMuted)}));
    column->add(new Text(
        qs(finding.url.path),
        TextStyle{
            .size = 11, .design = FontDesign::code, .color = SorvelPalette::ink, .wraps = true, .selectable = true}));
    // Captures by reference, which is fine only because it is called within this method and never
    // stored. The consequence below is added unconditionally, while restore, guidance and note are
    // dereferenced only after their test.
    const auto section = [&](const QString& heading, const std::string& text) {
        column->add(VStack(Qt::AlignLeft, 4,
                           {styled(heading, 13, std::nullopt, FontWeight::semibold),
                            styled(qs(text), 12, SorvelPalette::ink, std::nullopt, true)}));
    };
    section(QStringLiteral("What happens if it goes"), finding.consequence);
    if (finding.restore) section(QStringLiteral("How to get it back"), *finding.restore);
    if (finding.guidance) section(QStringLiteral("Managing it"), *finding.guidance);
    if (finding.note) section(QStringLiteral("Worth knowing"), *finding.note);
    if (finding.lastChanged) {
        const DateFormatter& when = sharedDateTimeFormatter();
        section(QStringLiteral("Last changed"),
                when.string(*finding.lastChanged) + ". This is when its files changed, not when it was last used.");
    }
    if (const auto line = Rules::readinessLine(finding); !line.text.empty())
        column->add(new SorvelNotice(qs(line.text), "exclamationmark.circle"));
    // Explains why less than the size shown at the top will be freed. When the removable bytes
    // equal the full size, or the finding cannot be cleaned, there is no such notice.
    if (finding.canClean() && finding.removableBytes() < finding.bytes)
        column->add(new SorvelNotice(QStringLiteral("About ") + byteCount(finding.removableBytes()) +
                                         QStringLiteral(" can be freed. The rest is shared with other folders or "
                                                        "has to stay."),
                                     "info.circle"));
    auto* reveal = new SorvelButton(QStringLiteral("Reveal in Finder"), false);
    QObject::connect(reveal, &QAbstractButton::clicked, services_.host, [this, url = finding.url] {
        services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::reveal);
        if (services_.reveal)
            services_.reveal(url);
        else
            revealInFileManager(url, services_.host);
    });
    auto* actions = HStack(Qt::AlignVCenter, 10, {reveal});
    // A finding that cannot be cleaned gets no keep button, as there is no cleaning to hold it
    // back from.
    if (finding.canClean()) {
        auto* keep = new SorvelButton(QString(), false);
        // Works out the label from the controller's kept set each time rather than from a flag in
        // the button. An id in the set reads "Stop keeping", any other "Keep for now".
        const auto retitle = [this, keep, id = finding.id()] {
            keep->setText(controller().kept->contains(id) ? QStringLiteral("Stop keeping")
                                                          : QStringLiteral("Keep for now"));
        };
        // The button was made with an empty title, so this first call gives it one. Later changes
        // to kept run the same closure, which is why the click handler only toggles and leaves the
        // label alone.
        retitle();
        Observe::changes(keep, c.kept, retitle);
        QObject::connect(keep, &QAbstractButton::clicked, services_.host, [this, finding] {
            services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::keep);
            controller().toggleKeep(finding);
        });
        actions->add(keep);
    }
    auto* done = new SorvelButton(QStringLiteral("Done"), true);
    QObject::connect(done, &QAbstractButton::clicked, services_.host, close);
    actions->add(Spacer{});
    actions->add(done);
    column->add(fillWidth(actions));
    // Escape answers the sheet like its button, wherever the keyboard is inside it.
    KeyHandling::onExitCommand(column, close);
    column->padding(30)->background(SorvelPalette::canvas);
    column->setFixedWidth(620);
    return column;
}

QWidget* DeveloperSheets::safeguardsContent(std::function<void()> close) {
    auto* column =
        VStack(Qt::AlignLeft, 16, {styled(qs(Rules::safeguardsButton), 20, std::nullopt, FontWeight::semibold)});
    for (const auto& safeguard : Rules::safeguards)
        column->add(new SorvelNotice(qs(safeguard.text), std::string(safeguard.symbol)));
    auto* understood = new SorvelButton(qs(Rules::understood), true);
    QObject::connect(understood, &QAbstractButton::clicked, services_.host, close);
    column->add(fillWidth(HStack(Qt::AlignVCenter, 0, {Spacer{}, understood})));
    KeyHandling::onExitCommand(column, close);
    column->padding(30)->background(SorvelPalette::canvas);
    column->setFixedWidth(580);
    return column;
}

// Builds the fixed parts once and leaves the rows, the note and the suggested button to the update
// closure. Adding, removing or going back to suggestions only changes the controller.
QWidget* DeveloperSheets::codeFoldersContent(std::function<void()> close) {
    DeveloperCleanerController& c = controller();
    auto* column = VStack(Qt::AlignLeft, 16,
                          {styled(QStringLiteral("Code folders"), 20, std::nullopt, FontWeight::semibold),
                           fillWidth(styled(QStringLiteral("Sorvel looks inside these folders for projects and their "
                                                           "build folders. Folders inside Desktop, Documents or "
                                                           "Downloads may make macOS ask for permission."),
                                            12, SorvelPalette::inkMuted, std::nullopt, true))});
    auto* list = VStack(Qt::AlignLeft, 0, {});
    list->background(SorvelPalette::card, Shape::rounded(12));
    column->add(fillWidth(list));
    auto* note =
        styled(QStringLiteral("Sorvel suggested these from common code folder names."), 11, SorvelPalette::inkMuted);
    column->add(note);
    auto* add = new SorvelButton(QStringLiteral("Add folder\u2026"), false);
    QObject::connect(add, &QAbstractButton::clicked, services_.host, [this] { chooseCodeFolders(); });
    auto* suggested = new SorvelLinkButton(QStringLiteral("Use suggested folders"));
    QObject::connect(suggested, &QAbstractButton::clicked, services_.host,
                     [this] { controller().useSuggestedRoots(); });
    auto* done = new SorvelButton(QStringLiteral("Done"), true);
    QObject::connect(done, &QAbstractButton::clicked, services_.host, close);
    column->add(fillWidth(HStack(Qt::AlignVCenter, 10, {add, suggested, Spacer{}, done})));
    // The list follows every edit while the sheet is open.
    const auto update = [this, list, note, suggested] {
        // Rows are rebuilt from scratch rather than patched, so old ones must go first or each
        // edit would append the whole list again.
        clear(list);
        DeveloperCleanerController& c = controller();
        if (c.projectRoots->empty())
            list->add(fillWidth(
                padded(styled(QStringLiteral("No folders yet."), 12, SorvelPalette::inkMuted), Edges::all(14))));
        for (const FileURL& root : c.projectRoots.get()) {
            auto* icon = new SymbolView("folder", 12, SorvelPalette::violet);
            Accessibility::setHidden(icon);
            // Long paths are shortened in the middle, which keeps both the start and the folder's
            // own name readable.
            auto* path = new Text(qs(Rules::displayPath(root, c.home())),
                                  TextStyle{.size = 12, .truncates = true, .truncationMode = Qt::ElideMiddle});
            auto* remove = new PlainButton(new SymbolView("minus.circle", 13, SorvelPalette::inkMuted));
            // The button shows only a symbol, so it needs a spoken name. Including the folder, as
            // in "Remove Code", tells the rows apart.
            remove->setAccessibleName(QStringLiteral("Remove ") + qs(root.lastPathComponent()));
            // Copies root, since the loop's reference ends with the loop while the click comes
            // later.
            QObject::connect(remove, &QAbstractButton::clicked, services_.host,
                             [this, root] { controller().removeProjectRoot(root); });
            auto* row = HStack(Qt::AlignVCenter, 8, {icon, path, Spacer{}, remove});
            row->padding(Edges::symmetric(14, 10));
            list->add(fillWidth(VStack(Qt::AlignLeft, 0, {fillWidth(row), sorvelDivider()})));
        }
        // The note and the button take turns: the note shows while the suggested folders are in
        // use, and the button that restores them shows otherwise.
        note->setVisible(c.usesSuggestedRoots.get());
        suggested->setVisible(!c.usesSuggestedRoots.get());
    };
    // Fills the list and sets both visibilities before the sheet is shown; the observer then
    // reruns the same closure when either value changes.
    update();
    Observe::changes(list, c.projectRoots, c.usesSuggestedRoots, update);
    KeyHandling::onExitCommand(column, close);
    column->padding(28)->background(SorvelPalette::canvas);
    column->setFixedWidth(520);
    return column;
}

// Works with or without an open sheet: the panel belongs to the sheet if there is one, otherwise
// to the host's window.
void DeveloperSheets::chooseCodeFolders() {
    services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::chooseFolder);
    const FileURL home = controller().home();
    // The sheet can be closed and destroyed while the panel is up. The QPointer then turns null,
    // so the lines after the panel skip it rather than touch a dead widget.
    QPointer<QWidget> sheet = sheet_;
    QWidget* parent = sheet ? sheet.data() : services_.host->window();
    const auto chosen =
        services_.chooseFolders
            ? services_.chooseFolders(home)
            : FolderPanel::chooseFolders(parent,
                                         {QStringLiteral("Add"), QStringLiteral("Choose folders where you keep code "
                                                                                "projects")},
                                         home);
    // The panel gone, either way, the sheet takes the keys again: Escape closes it without a click first.
    if (sheet) {
        sheet->activateWindow();
        sheet->raise();
    }
    // No value means the user cancelled, which is counted and changes nothing. An empty list is
    // not a cancel: it passes this test and the loop below adds nothing.
    if (!chosen) {
        services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::pickerCancelled);
        return;
    }
    for (const FileURL& folder : *chosen) controller().addProjectRoot(folder);
}

}  // namespace sorvel
