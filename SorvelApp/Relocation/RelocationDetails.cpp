#include "SorvelApp/Relocation/RelocationDetails.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtCore/QUrl>

#include <algorithm>

namespace sorvel {

namespace RelocationDetailsText {

std::string driveRowLabel(const RelocationJournal& journal, const std::vector<RelocationDrive>& drives) {
    const std::string on = "On \u201C" + journal.destinationVolumeName + "\u201D";
    const auto drive = std::ranges::find(drives, journal.destinationVolume, &RelocationDrive::volumeID);
    if (drive != drives.end() && !drive->formatName.empty()) return on + " (" + drive->formatName + ")";
    // Stored "apfs" also stands for this system's own formats; while the drive is away which one is unknown.
    if (journal.destinationFormat == RelocationFormat::apfs) return on;
    return on + " (" + std::string(displayName(journal.destinationFormat)) + ")";
}

std::string stepWords(const RelocationJournal& journal) {
    const std::string name = RelocationWording::quoted(journal.name);
    const std::string drive = RelocationWording::quoted(journal.destinationVolumeName);
    switch (journal.phase) {
    case RelocationPhase::planned: return "Getting ready";
    case RelocationPhase::copying: return "Copying files to " + drive;
    case RelocationPhase::verified: return "Copied, not switched yet";
    case RelocationPhase::backingUp:
    case RelocationPhase::backedUp:
    case RelocationPhase::linking: return "Leaving a link so " + name + " opens as before";
    case RelocationPhase::active: return "Moved; the original is still on this Mac";
    case RelocationPhase::rollingBack: return "Putting " + name + " back";
    case RelocationPhase::rolledBack: return "Move undone";
    case RelocationPhase::retiring: return "Freeing space";
    case RelocationPhase::retired: return "Moved; the original was removed from this Mac";
    case RelocationPhase::failed: return "Stopped part-way";
    case RelocationPhase::returning: return "Copying " + name + " back from " + drive;
    case RelocationPhase::returned: return "Back on this Mac";
    }
    return std::string(rawValue(journal.phase));
}

std::string stepLine(const RelocationJournal& journal) {
    std::string link = "no link";
    if (journal.link == RelocationLink::symlink) link = "link at the original location";
    if (journal.link == RelocationLink::launcher) link = "launcher app at the original location";
    return "Step: " + stepWords(journal) + " \u00B7 " + link;
}

bool showsKeptOriginal(const RelocationJournal& journal) {
    return !journal.backupRemoved && journal.phase != RelocationPhase::rolledBack;
}

const std::vector<StorageHint>& storageHints() {
    static const std::vector<StorageHint> hints = {
        {"Docker", "Docker Desktop \u203A Settings \u203A Resources \u203A Disk image location.",
         "https://docs.docker.com/desktop/settings-and-maintenance/settings/"},
        {"Python environments",
         "Recreate the environment on the drive from your requirements file. Environments contain fixed paths.",
         "https://docs.python.org/3/library/venv.html"},
        {"AI models", "Point the tool's model folder at the drive (for example the OLLAMA_MODELS setting).", ""},
        {"Browser test tools", "Set PLAYWRIGHT_BROWSERS_PATH to a folder on the drive.",
         "https://playwright.dev/docs/browsers"},
        {"App Store apps",
         "App Store \u203A Settings \u203A \u201CDownload and install large apps to a separate disk\u201D.", ""},
    };
    return hints;
}

}  // namespace RelocationDetailsText

namespace {

QWidget* detailRow(const std::string& label, const std::string& path) {
    Box* row =
        VStack(Qt::AlignLeft, 3,
               {new Text(qs(label), {.size = 10, .color = SorvelPalette::inkMuted}),
                new Text(qs(path), {.size = 11, .design = FontDesign::monospaced, .wraps = true, .selectable = true})});
    row->padding(10)->background(SorvelPalette::fill, Shape::rounded(8));
    return fillWidth(row);
}

}  // namespace

QWidget* relocationRecordDetails(const RelocationJournal& journal, const std::vector<RelocationDrive>& drives,
                                 std::function<void()> showRecords, std::function<void()> close) {
    namespace Text_ = RelocationDetailsText;
    Box* column = VStack(Qt::AlignLeft, 12,
                         {new Text(qs(journal.name), {.size = 19, .weight = FontWeight::semibold}),
                          detailRow("Original location", journal.source.path),
                          detailRow(Text_::driveRowLabel(journal, drives), journal.destination.path)});
    if (Text_::showsKeptOriginal(journal)) column->add(detailRow("Original kept for undo", journal.backup.path));
    column->add(new Text(qs(Text_::stepLine(journal)), {.size = 10, .color = SorvelPalette::inkMuted}));
    if (journal.error) column->add(new SorvelNotice(qs(*journal.error), "exclamationmark.triangle"));
    for (const auto& warning : journal.warnings) column->add(new SorvelNotice(qs(warning), "info.circle"));
    auto* records = new SorvelLinkButton(QStringLiteral("Show move records"));
    QObject::connect(records, &QAbstractButton::clicked, records, [showRecords] { showRecords(); });
    auto* closeButton = new SorvelButton(QStringLiteral("Close"), false);
    closeButton->setObjectName(QStringLiteral("relocationDetailsClose"));
    QObject::connect(closeButton, &QAbstractButton::clicked, closeButton, [close] { close(); });
    column->add(fillWidth(HStack(Qt::AlignVCenter, 8, {records, Spacer{}, closeButton})));
    KeyHandling::onExitCommand(column, close);
    column->padding(26)->background(SorvelPalette::canvas);
    column->setObjectName(QStringLiteral("relocationDetails"));
    column->setFixedWidth(560);
    return column;
}

QWidget* relocationStorageHints(std::function<void(const std::string&)> openURL, std::function<void()> developer) {
    Box* column = VStack(Qt::AlignLeft, 12,
                         {new Text(QStringLiteral("These use their own storage settings"),
                                   {.size = 14, .weight = FontWeight::semibold})});
    for (const auto& hint : RelocationDetailsText::storageHints()) {
        Box* block = VStack(Qt::AlignLeft, 3,
                            {new Text(qs(hint.title), {.size = 12, .weight = FontWeight::semibold}),
                             new Text(qs(hint.text), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true})});
        const QUrl url(qs(hint.guide), QUrl::StrictMode);
        if (!hint.guide.empty() && url.isValid()) {
            auto* link = SorvelLinkButton::textLink(QStringLiteral("Read the guide \u2197"), SorvelPalette::violet, 11);
            QObject::connect(link, &QAbstractButton::clicked, link, [openURL, guide = hint.guide] { openURL(guide); });
            block->add(link);
        }
        column->add(fillWidth(block));
    }
    auto* more = new SorvelLinkButton(QStringLiteral("See Developer storage"));
    QObject::connect(more, &QAbstractButton::clicked, more, [developer] { developer(); });
    column->add(more);
    column->padding(18);
    column->setFixedWidth(380);
    return column;
}

}  // namespace sorvel
