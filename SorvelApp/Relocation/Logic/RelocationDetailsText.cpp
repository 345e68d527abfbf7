/*
 * Turns a move's journal into the words shown for it: the drive row, the step line and whether the
 * kept original is listed, with a fixed table of hints beside them. Each function works from its
 * arguments alone and changes nothing, so the words follow whatever phase, link and format the
 * journal holds when it is called. The step line is built on the step words, so a change of
 * wording there shows in both.
 */
#include "SorvelApp/Relocation/Logic/RelocationDetailsText.h"

#include "SorvelApp/Relocation/Logic/RelocationWording.h"

#include <algorithm>

namespace sorvel::RelocationDetailsText {

std::string driveRowLabel(const RelocationJournal& journal, const std::vector<RelocationDrive>& drives) {
    const std::string on = "On \u201C" + journal.destinationVolumeName + "\u201D";
    // Matched by volume ID; the label still uses the name stored in the journal, even if the
    // connected drive now carries another.
    const auto drive = std::ranges::find(drives, journal.destinationVolume, &RelocationDrive::volumeID);
    // A connected drive with an empty format name falls through and is labelled from the journal,
    // as an absent one is.
    if (drive != drives.end() && !drive->formatName.empty()) return on + " (" + drive->formatName + ")";
    // Stored "apfs" also stands for this system's own formats; while the drive is away which one is unknown.
    if (journal.destinationFormat == RelocationFormat::apfs) return on;
    return on + " (" + std::string(displayName(journal.destinationFormat)) + ")";
}

std::string stepWords(const RelocationJournal& journal) {
    const std::string name = RelocationWording::quoted(journal.name);
    const std::string drive = RelocationWording::quoted(journal.destinationVolumeName);
    // There is no default case, so compilers that check enum switches can point out a newly added
    // phase that has no words.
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
    // Reached only when no case matches; the raw value is shown so that the function still returns
    // text.
    return std::string(rawValue(journal.phase));
}

std::string stepLine(const RelocationJournal& journal) {
    // Stays for any link value other than the two tested below. A planned move without a link
    // reads "Step: Getting ready · no link".
    std::string link = "no link";
    if (journal.link == RelocationLink::symlink) link = "link at the original location";
    if (journal.link == RelocationLink::launcher) link = "launcher app at the original location";
    return "Step: " + stepWords(journal) + " \u00B7 " + link;
}

bool showsKeptOriginal(const RelocationJournal& journal) {
    // A move that was rolled back answers false even while backupRemoved is false; in every other
    // phase that flag alone decides.
    return !journal.backupRemoved && journal.phase != RelocationPhase::rolledBack;
}

const std::vector<StorageHint>& storageHints() {
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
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

}  // namespace sorvel::RelocationDetailsText
