/*
 * Pins what the storage inventory tells the user about a path through three calls. describe turns
 * a path, a home folder and a list of installed applications into a rule, an owner and advice.
 * shouldDescend decides from a path and a depth whether a folder is split further, and evidence
 * reads metadata inside a folder and builds a sentence from it. The first two are checked with
 * made-up paths that the tests never create, while evidence runs against fixtures written to a
 * scratch folder, which must exist before the table is walked.
 */
#include "SorvelScanner/Storage/ManagedStorageInventory.h"
#include "platform/PropertyListValue.h"
#include "SorvelScanner/Storage/tests/InstalledApp.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using testing::ScratchFolder;
namespace MSI = ManagedStorageInventory;

// Where a path could fit two rules, the more specific one has to win. Media Cache Files sits
// inside Adobe's Common folder yet gets adobe.shared-media-cache, not adobe.application-data. A
// .yarn folder is package.managed under Projects but docker.storage under .docker. Reordering the
// rules can therefore break rows whose own rule was not touched.
TEST(ManagedStorageInventoryTest, RulesInOrder) {
    // Rows below /Users/a test locations relative to this home; the rows starting with /Library
    // show that the Adobe and application-support rules also apply outside it.
    const FileURL home("/Users/a", true);
    // The last two identifiers differ only in letter case, so a comparison that ignores case would
    // report two owners for the After Effects folder. The name "Notes" is also the owner text
    // expected for the folder called com.example.notes.
    const std::vector<InstalledApplication> apps = {testing::installedApp("Notes", "com.example.notes"),
                                                    testing::installedApp("After Effects", "com.adobe.AfterEffects"),
                                                    testing::installedApp("Tool", "com.adobe.aftereffects")};
    struct Case {
        std::string path;
        std::string ruleID;
        // Display text, not a bundle identifier. It is filled even when nobody is known, with
        // "Owner not established".
        std::string owner;
        // Empty when the result names no tool to hand over to. That is separate from ownership:
        // the Notes folder has an owner but no handoff.
        std::optional<StorageHandoff> handoff;
        StorageAssetKind kind;
        StorageRecurrence recurrence;
    };
    using H = StorageHandoff;
    using K = StorageAssetKind;
    using R = StorageRecurrence;
    // Letter case counts in some places and not in others. The extensions in disk.QCOW2 and
    // Tool.DMG match in upper case, while com.example.Notes does not match the installed
    // com.example.notes and falls back to an unknown owner.
    const std::vector<Case> cases = {
        {"/Users/a/Library/Application Support/Adobe/Common/Media Cache Files", "adobe.shared-media-cache",
         "Adobe shared media storage", H::adobe, K::cache, R::expectedToRebuild},
        {"/Users/a/Library/Application Support/Adobe/Common", "adobe.application-data", "Adobe shared media storage",
         H::adobe, K::applicationData, R::unknown},
        {"/Users/a/Library/Caches/Adobe/After Effects/24.0", "adobe.after-effects-storage", "Adobe After Effects",
         H::adobe, K::applicationData, R::unknown},
        {"/Users/a/Library/Application Support/Adobe/Adobe Photoshop 2024", "adobe.application-data", "Adobe Photoshop",
         H::photoshop, K::applicationData, R::unknown},
        {"/Library/Application Support/Adobe/Common/Media Cache", "adobe.shared-media-cache",
         "Adobe shared media storage", H::adobe, K::cache, R::expectedToRebuild},
        // The folder itself: the prefix ends with "/".
        {"/Library/Application Support/Adobe", "application-support.inspect", "Owner not established", std::nullopt,
         K::unknown, R::unknown},
        {"/Users/a/Library/Containers/com.docker.docker", "docker.storage", "Docker Desktop", H::docker,
         K::containerStorage, R::returnsIfReused},
        {"/Users/a/Library/Group Containers/group.com.docker", "docker.storage", "Docker Desktop", H::docker,
         K::containerStorage, R::returnsIfReused},
        {"/Users/a/.docker/buildx/.yarn", "docker.storage", "Docker Desktop", H::docker, K::containerStorage,
         R::returnsIfReused},
        {"/Users/a/.lima/default", "managed.colima", "Lima", H::colima, K::containerStorage, R::returnsIfReused},
        {"/Users/a/.config/containers", "managed.podman", "Podman", H::podman, K::containerStorage, R::returnsIfReused},
        {"/Users/a/Documents/Parallels/Windows 11.pvm", "parallels.machine", "Parallels", H::parallels,
         K::virtualMachine, R::returnsIfReused},
        {"/Users/a/Parallels", "parallels.machine", "Parallels", H::parallels, K::virtualMachine, R::returnsIfReused},
        {"/Users/a/Virtual Machines.localized/Linux.vmwarevm/disk.vmdk", "vmware.machine", "VMware Fusion", H::vmware,
         K::virtualMachine, R::returnsIfReused},
        {"/Users/a/Library/Containers/com.utmapp.UTM/Data/x", "utm.machine", "UTM", H::utm, K::virtualMachine,
         R::returnsIfReused},
        {"/Users/a/Projects/disk.QCOW2", "disk-image.unknown", "Disk image \u2014 owner not established", std::nullopt,
         K::virtualMachine, R::unknown},
        {"/Users/a/Library/Developer/CoreSimulator/Devices/ABC", "xcode.component", "Xcode / Apple developer tools",
         H::xcode, K::runtime, R::returnsIfReused},
        {"/Users/a/.android/avd", "android.component", "Android SDK / emulator", H::android, K::runtime,
         R::returnsIfReused},
        {"/Users/a/.cache/huggingface/hub/models--org--name", "huggingface.repository", "Hugging Face", H::huggingFace,
         K::model, R::returnsIfReused},
        {"/Users/a/.ollama/models", "ollama.models", "Ollama", H::ollama, K::model, R::returnsIfReused},
        {"/Users/a/Library/Application Support/LM Studio", "lmstudio.models", "LM Studio", H::lmStudio, K::model,
         R::unknown},
        {"/Users/a/Library/Application Support/MobileSync/Backup/0001", "apple.device-backup", "iPhone / iPad backup",
         H::backups, K::backup, R::unknown},
        {"/Users/a/Movies/Trip.fcpbundle", "finalcut.library", "Final Cut Pro", H::finalCut, K::generatedMedia,
         R::returnsIfReused},
        {"/Users/a/Downloads/Tool.DMG", "download.installer", "Installer / disk-image download", std::nullopt,
         K::installer, R::unknown},
        {"/Users/a/Projects/web/.yarn", "package.managed", "Managed development storage", std::nullopt, K::runtime,
         R::returnsIfReused},
        {"/Users/a/.m2/repository", "package.managed", "Managed development storage", std::nullopt, K::runtime,
         R::returnsIfReused},
        {"/Users/a/.local/share/uv/python", "package.managed", "Managed development storage", std::nullopt, K::runtime,
         R::returnsIfReused},
        {"/Users/a/Library/Application Support/com.example.notes", "application-support.inspect", "Notes", std::nullopt,
         K::applicationData, R::unknown},
        {"/Users/a/Library/Application Support/com.example.Notes", "application-support.inspect",
         "Owner not established", std::nullopt, K::unknown, R::unknown},
        // Nesting keeps letter case: another home folder's "library" is not the Library.
        {"/Users/a/library/Developer/x", "application-support.inspect", "Owner not established", std::nullopt,
         K::unknown, R::unknown},
    };
    for (const Case& c : cases) {
        // The expectations below are shared by all rows, so a failure needs the path attached to
        // show which row it came from.
        SCOPED_TRACE(c.path);
        const MSI::Description description = MSI::describe(FileURL(c.path), home, apps);
        EXPECT_EQ(description.ruleID, c.ruleID);
        EXPECT_EQ(description.owner, c.owner);
        EXPECT_EQ(description.handoff, c.handoff);
        EXPECT_EQ(description.kind, c.kind);
        EXPECT_EQ(description.recurrence, c.recurrence);
        // Here the text only has to be present; one exact wording is pinned at the end of this
        // test.
        EXPECT_FALSE(description.consequence.empty());
    }

    // Only an exact Adobe identifier is an owner; the notes app owns its own folder.
    const auto adobe = MSI::describe(FileURL("/Users/a/Library/Caches/Adobe/After Effects"), home, apps);
    EXPECT_EQ(adobe.ownerIDs, (std::set<std::string>{"com.adobe.AfterEffects"}));
    // Owner identifiers come from the application list and not from the path, so an empty list
    // gives an empty set even below an Adobe folder.
    EXPECT_TRUE(MSI::describe(FileURL("/Users/a/Library/Caches/Adobe/x"), home, {}).ownerIDs.empty());
    EXPECT_EQ(MSI::describe(FileURL("/Users/a/Library/Application Support/com.example.notes"), home, apps).ownerIDs,
              (std::set<std::string>{"com.example.notes"}));
    // The full text is pinned because it carries the warning about the enclosing folder. The empty
    // application list shows that the advice does not depend on what is installed.
    EXPECT_EQ(
        MSI::describe(FileURL("/Users/a/Library/Application Support/Adobe/Common/Media Cache"), home, {}).consequence,
        "Documented shared media-cache location. Use Adobe's cache controls; all consuming products can "
        "regenerate it. Never remove the enclosing Common folder.");
}

// Depth 6 is the last level at which a container folder is split: the same "common" path descends
// at 6 and stops at 7.
TEST(ManagedStorageInventoryTest, ContainerFoldersSplitToDepthSix) {
    struct Case {
        std::string path;
        // Supplied by the caller and not counted from the path, which is why one path can appear
        // with two depths.
        int depth;
        bool descend;
    };
    // Below an Adobe folder a version name such as 24.0 is split, but Beta is not. A check for
    // digits and dots alone would accept 24..0, so that row rules such a check out.
    const std::vector<Case> cases = {
        {"/h/x/common", 6, true},
        {"/h/x/common", 7, false},
        {"/h/Library/Application Support/Adobe/After Effects/24.0", 3, true},
        {"/h/Library/Application Support/Adobe/After Effects/Beta", 3, false},
        {"/h/Library/Application Support/Adobe/After Effects/24..0", 3, false},
        {"/h/x/24.0", 2, false},  // a version folder only counts below an Adobe folder
        {"/h/Library/Developer/CoreSimulator", 1, true},
        {"/h/.cache/huggingface/hub", 1, true},
        {"/h/Virtual Machines.localized", 0, true},
        {"/h/Library/Containers/com.docker.docker", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MSI::shouldDescend(FileURL(c.path, true), c.depth), c.descend) << c.path << " at " << c.depth;
}

// Returns the serialized bytes as a string, which can also hold the zero bytes of a binary list.
// Fixtures with an invalid byte are written out by hand below instead.
std::string plist(PropertyListValue::Dictionary keys, PropertyListValue::Format format) {
    return PropertyListValue(std::move(keys)).serialized(format);
}

// Evidence is a whole sentence or nothing: unusable metadata must give nullopt, not an empty or
// half-filled sentence.
TEST(ManagedStorageInventoryTest, EvidenceFromTheToolsOwnMetadata) {
    ScratchFolder scratch;
    using F = PropertyListValue::Format;
    // The one binary fixture; the others are XML, so both formats have to be readable.
    scratch.file("Linux.utm/config.plist",
                 plist({{"Information", PropertyListValue::Dictionary{{"Name", "Linux"}}}}, F::binary));
    // Same layout as the .utm fixture, yet no evidence is expected. Other XML fixtures are read,
    // so the format alone does not explain the difference.
    scratch.file("Win.pvm/config.plist",
                 plist({{"Information", PropertyListValue::Dictionary{{"Name", "W"}}}}, F::xml));
    scratch.file("runtime-only/device.plist", plist({{"runtime", "iOS 17.5"}}, F::xml));
    // Holds neither a name nor a runtime, so the unrelated key must not produce a sentence.
    scratch.file("neither/device.plist", plist({{"state", 3}}, F::xml));
    // One entry under refs and two under snapshots give the "1 top-level references and 2 cached
    // revisions" expected below. The repository without refs yields nullopt instead of a count of
    // zero.
    scratch.file("models--org--name/refs/main", "abc");
    scratch.folder("models--org--name/snapshots/a");
    scratch.folder("models--org--name/snapshots/b");
    scratch.folder("models--org--norefs/snapshots/a");
    scratch.file("backup/Info.plist", plist({{"Device Name", "Test iPhone"}, {"Product Version", "17.5"}}, F::xml));
    // The name is 257 bytes, over the limit, and there is no version to fall back on, so nothing
    // is left to report.
    scratch.file("long-name/Info.plist", plist({{"Device Name", std::string(257, 'a')}}, F::xml));
    // Fields are judged separately: the name with a line break is dropped, while the version still
    // reaches the sentence.
    scratch.file("line-break/Info.plist", plist({{"Device Name", "a\nb"}, {"Product Version", "17"}}, F::xml));
    scratch.file("elsewhere/Info.plist", plist({{"Device Name", "Linked"}}, F::xml));
    // The target holds a valid device name, so "Linked" would show up in the result if the link
    // were followed.
    scratch.symlink(scratch / "elsewhere", "linked");
    scratch.file("huge/Info.plist", std::string((1 << 20) + 1, ' '));
    // A foreign string that is not UTF-8 reaches the sentence with its invalid byte replaced.
    scratch.file("not-utf8/Info.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                        "<key>Device Name</key><string>Caf\xff</string></dict></plist>\n");
    // 255 bytes as stored, 257 once the invalid byte is replaced: over the limit.
    scratch.file(
        "long-once-replaced/Info.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Device Name</key><string>" +
            std::string(254, 'a') + "\xff</string></dict></plist>\n");

    struct Case {
        std::string item;
        StorageAssetKind kind;
        std::optional<std::string> evidence;
    };
    using K = StorageAssetKind;
    // The kind selects what is read, not the files that happen to be there: "backup" gives a
    // sentence as a backup and nothing as application data. A folder that does not exist also
    // gives nullopt.
    const std::vector<Case> cases = {
        {"Linux.utm", K::virtualMachine, "Machine name in local configuration: Linux. Runtime state was not queried."},
        {"Win.pvm", K::virtualMachine, std::nullopt},
        {"runtime-only", K::runtime, "Runtime: iOS 17.5. Registration does not imply the device is unused."},
        {"neither", K::runtime, std::nullopt},
        {"models--org--name", K::model,
         "Local repository inventory: 1 top-level references and 2 cached revisions. Snapshot links were not "
         "followed; shared blobs are measured once. These counts do not identify unused revisions."},
        {"models--org--norefs", K::model, std::nullopt},
        {"backup", K::backup, "Device: Test iPhone. System version: 17.5. Backup usability was not verified."},
        {"long-name", K::backup, std::nullopt},
        {"line-break", K::backup, "System version: 17. Backup usability was not verified."},
        {"linked", K::backup, std::nullopt},
        {"huge", K::backup, std::nullopt},
        {"long-once-replaced", K::backup, std::nullopt},
        {"not-utf8", K::backup, "Device: Caf\uFFFD. Backup usability was not verified."},
        {"backup", K::applicationData, std::nullopt},
        {"missing", K::backup, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MSI::evidence(scratch.url(c.item, true), c.kind), c.evidence) << c.item;

    // Stop is requested before the call, so the outcome does not depend on timing. The same folder
    // gave a sentence in the table above, so nullopt here comes from the token.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(MSI::evidence(scratch.url("backup", true), K::backup, stopped.get_token()), std::nullopt);
}

}  // namespace
}  // namespace sorvel
