/*
 * Maps a path in a storage folder to a description by testing it against an ordered chain of path
 * rules, and can add one sentence drawn from small metadata files. `describe` prepares the lowered
 * path parts once, and the first matching rule decides the result, so the order of the tests is
 * part of the logic. The storage kind it returns is what `evidence` later uses to choose what to
 * read from disk. `shouldDescend` works apart from both: it looks at a folder's name, path and
 * depth to tell a walk whether to split it. No state is shared between calls except a constant set
 * of folder names.
 */
#include "ManagedStorageInventory.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/FileIdentity.h"
#include "platform/PathComponents.h"
#include "platform/PropertyListValue.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sorvel::ManagedStorageInventory {

namespace {

using Kind = StorageAssetKind;
using Handoff = StorageHandoff;
using Recurrence = StorageRecurrence;

constexpr std::int64_t metadataLimit = 1 << 20;
// Counted in bytes of UTF-8, not in characters, and inclusive: a text of 256 bytes passes and one
// of 257 is dropped as a whole, not cut.
constexpr std::size_t acceptedTextBytes = 256;
// Inclusive, with the storage root at depth 0: a folder at depth 6 may still be split, so its
// children at depth 7 are the deepest that this limit lets through.
constexpr int deepestSplit = 6;

constexpr const char* mediaCacheText =
    "Documented shared media-cache location. Use Adobe's cache controls; all consuming products can regenerate it. "
    "Never remove the enclosing Common folder.";
constexpr const char* adobeVersionText =
    "Version folders can retain presets, plugins, licensing, autosaves and recovery data. An old version or absent "
    "app is not proof of junk. Inspect the exact contents and use Adobe's controls.";
constexpr const char* managedText =
    "Managed machine/profile storage. Use the owning tool to inspect images, volumes and machines; stopped objects "
    "can contain unique data.";

// Compared with exact letter case against the installed bundle identifiers, unlike the folder
// names in this code, which are compared in lower case.
constexpr std::array<std::string_view, 4> adobeBundleIDs = {"com.adobe.AfterEffects", "com.adobe.PremierePro",
                                                            "com.adobe.AdobeMediaEncoder", "com.adobe.Photoshop"};

// Entries must be lower case, as they are compared with lowered path components. They match a
// whole folder name at whatever depth it stands, in the home folder or outside it.
constexpr std::array<std::string_view, 9> packageManagerFolders = {
    ".nvm", ".pyenv", ".conda", "miniconda3", "anaconda3", ".gradle", ".m2", ".pnpm-store", ".yarn"};

// One home-relative folder and the tool that manages it. Several rows may share a handoff, and
// those rows then share a rule ID too, because the ID is built from the handoff.
struct RuntimeFolder {
    std::string_view folder;
    // Shown to the user separately from the handoff: `.lima` is reported as owned by Lima although
    // its handoff is the Colima one.
    std::string_view owner;
    Handoff handoff;
};

// Folders are appended to the home path and compared with letter case kept, so a new row needs the
// exact spelling used on disk, not a lowered one.
constexpr std::array<RuntimeFolder, 8> containerRuntimes = {{
    {".colima", "Colima", Handoff::colima},
    {".lima", "Lima", Handoff::colima},
    {".orbstack", "OrbStack", Handoff::orbstack},
    {"Library/Application Support/OrbStack", "OrbStack", Handoff::orbstack},
    {".local/share/containers", "Podman", Handoff::podman},
    {".config/containers", "Podman", Handoff::podman},
    {"Library/Application Support/rancher-desktop", "Rancher Desktop", Handoff::rancher},
    {".rd", "Rancher Desktop", Handoff::rancher},
}};

// The item's path, lowered path, lowered components and lowered extension, computed once.
struct ItemTerms {
    // References, not copies: the caller's URLs must outlive this object. `describe` meets this by
    // keeping it as a local beside its own parameters.
    const FileURL& item;
    const FileURL& home;
    std::string lowered;
    std::vector<std::string> components;
    std::string extension;

    ItemTerms(const FileURL& item, const FileURL& home)
        : item(item),
          home(home),
          lowered(UnicodeText::lowercased(item.path)),
          extension(UnicodeText::lowercased(item.pathExtension())) {
        // Lowering here is what lets the component tests ignore letter case. It also means that a
        // name or suffix passed to them must be written in lower case, or it can't match.
        for (std::string_view component : PathComponents::of(item.path))
            components.push_back(UnicodeText::lowercased(component));
    }

    // Nesting keeps letter case, as every path comparison here does.
    bool inside(std::string_view relative) const {
        return FilePolicy::contains(home.appending(relative).path, item.path);
    }
    // A plain text comparison that knows nothing of path components. Callers therefore end the
    // prefix with a slash; without it "/Library/Developer" would also match a sibling such as
    // "/Library/DeveloperOld".
    bool beginsWith(std::string_view prefix) const { return item.path.starts_with(prefix); }
    bool componentEquals(std::string_view name) const {
        return std::find(components.begin(), components.end(), name) != components.end();
    }
    // Looks at the parent folders as well as the item itself, so content deep in a bundle still
    // belongs to the bundle: for "/vms/work.pvm/disk.hdd" the suffix ".pvm" matches through the
    // parent.
    bool componentEndsWith(std::string_view suffix) const {
        return std::any_of(components.begin(), components.end(),
                           [&](const std::string& component) { return component.ends_with(suffix); });
    }
    // Tests the item's own extension and ignores its parents. Entries are lower case and carry no
    // dot.
    bool extensionIsOneOf(std::initializer_list<std::string_view> extensions) const {
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    }
};

// The braces fill `Description` by position, so the order here must follow its field order. The
// rule ID, owner and consequence are all strings, and swapping two of them would still compile.
Description made(std::string ruleID, std::string owner, Kind kind, JunkCategory category,
                 std::optional<Handoff> handoff, std::string consequence, Recurrence recurrence,
                 std::set<std::string> ownerIDs = {}) {
    return {std::move(ruleID), std::move(owner),       kind,       category,
            handoff,           std::move(consequence), recurrence, std::move(ownerIDs)};
}

// Combines independent facts about the path, since the fields below rank them differently. For
// "Adobe/Common/Media Cache" both `shared` and `mediaCache` hold, giving a cache that is expected
// to rebuild. For a file inside that folder only `shared` holds, as the last name differs, and the
// result is plain application data with a shared owner.
Description adobe(const ItemTerms& terms, const std::vector<InstalledApplication>& applications) {
    const bool shared = terms.componentEquals("common");
    const std::string last = UnicodeText::lowercased(terms.item.lastPathComponent());
    const bool mediaCache = shared && (last == "media cache" || last == "media cache files");
    const bool afterEffects = terms.componentEquals("after effects");
    // The prefix form accepts folders with a version in their name, such as "Adobe Photoshop
    // 2024"; the short form must match exactly.
    const bool photoshop = std::any_of(terms.components.begin(), terms.components.end(), [](const std::string& c) {
        return c.starts_with("adobe photoshop") || c == "photoshop";
    });
    // Collects whichever of the four listed applications are installed, whatever application the
    // path names. A Photoshop folder can thus carry the After Effects identifier, and later checks
    // for running owners and installed versions consider it as well.
    std::set<std::string> installed;
    for (const std::string& id : ApplicationInventory::bundleIDs(applications))
        if (std::find(adobeBundleIDs.begin(), adobeBundleIDs.end(), id) != adobeBundleIDs.end()) installed.insert(id);

    Description description;
    // The media cache outranks After Effects. Photoshop has no rule ID of its own: its folders
    // normally get the general one and differ by owner and handoff.
    description.ruleID = mediaCache     ? "adobe.shared-media-cache"
                         : afterEffects ? "adobe.after-effects-storage"
                                        : "adobe.application-data";
    // The order differs from the rule ID above: a path below a "Common" folder is called shared
    // even when it also names an application, and Photoshop is tested before After Effects.
    description.owner = shared         ? "Adobe shared media storage"
                        : photoshop    ? "Adobe Photoshop"
                        : afterEffects ? "Adobe After Effects"
                                       : "Adobe application storage";
    description.handoff = photoshop ? Handoff::photoshop : Handoff::adobe;
    description.kind = mediaCache ? Kind::cache : Kind::applicationData;
    description.recurrence = mediaCache ? Recurrence::expectedToRebuild : Recurrence::unknown;
    description.consequence = mediaCache ? mediaCacheText : adobeVersionText;
    description.category = JunkCategory::applications;
    description.ownerIDs = std::move(installed);
    return description;
}

// The fallback for paths no other rule claimed. An owner is accepted on one kind of proof, a last
// path component that equals an installed bundle identifier: a folder "com.example.editor" can
// find its application, a folder "Editor" can't.
Description applicationSupport(const FileURL& item, const std::vector<InstalledApplication>& applications) {
    const std::string last = item.lastPathComponent();
    std::set<std::string> owners;
    // Points into the caller's vector, so it is valid just for this call; the name is copied into
    // the description before returning.
    const InstalledApplication* first = nullptr;
    for (const InstalledApplication& application : applications) {
        if (!application.bundleID || *application.bundleID != last) continue;
        // Several installed copies may share an identifier. The first in list order supplies the
        // displayed name, while the set keeps that identifier once.
        if (!first) first = &application;
        owners.insert(*application.bundleID);
    }
    // Without a match the kind stays unknown and the owner identifiers stay empty, so nothing
    // later can treat a guess as an owner.
    return made("application-support.inspect", first ? first->name : "Owner not established",
                first ? Kind::applicationData : Kind::unknown, JunkCategory::applications, std::nullopt,
                "Measured application/support storage. It may contain saved work, settings or shared resources. Owner "
                "absence, filename and age do not establish deletion eligibility.",
                Recurrence::unknown, std::move(owners));
}

// The accepted text under `key`: not empty, at most 256 bytes, no control or format characters; bytes that are not
// UTF-8 are replaced, as the text goes into sentences on screens and into reports.
std::optional<std::string> acceptedText(const PropertyListValue::Dictionary& dictionary, std::string_view key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) return std::nullopt;
    const std::string* text = found->second.stringValue();
    // A value of another type, such as a number, is treated like a missing key.
    if (!text) return std::nullopt;
    // The limit holds for what is shown: a replaced byte takes three.
    std::string shown = UnicodeText::decodedForDisplay(*text);
    // Rejects the entire text instead of trimming it. With three bytes per replaced byte, 85 bad
    // bytes become 255 and pass, while 86 become 258 and fail. The size test must follow the
    // decoding for this to hold.
    if (shown.empty() || shown.size() > acceptedTextBytes || UnicodeText::containsControlCharacters(shown))
        return std::nullopt;
    return shown;
}

// The top-level dictionary of the property list `name` inside the item, read without following links.
std::optional<PropertyListValue::Dictionary> metadata(const FileURL& item, std::string_view name,
                                                      std::stop_token stop) {
    const FileURL file = item.appending(name);
    // The read is given the parent handle and the final name, so it works relative to the parent
    // that `withParent` supplies. The full URL goes along as well.
    const std::string bytes = FileIdentity::withParent(file, [&](int parent, const std::string& finalName) {
        return noFollowBoundedRead(parent, finalName, metadataLimit, file, stop);
    });
    std::optional<PropertyListValue> value = PropertyListValue::parse(bytes);
    if (!value || !value->dictionaryValue()) return std::nullopt;
    // Returned by value because the parsed property list is a local that ends with this call.
    return *value->dictionaryValue();
}

// Counts the direct entries and does not go below them. An exception passes through to `evidence`,
// so a failed count drops the whole sentence instead of showing as zero.
std::size_t entryCount(const FileURL& folder, std::stop_token stop) {
    return FileIdentity::withParent(folder, [&](int parent, const std::string& name) {
        return noFollowDirectoryURLs(parent, name, folder, stop).size();
    });
}

// Skips absent parts and puts ". " between the others. "Device: A" and "System version: 17.1"
// become "Device: A. System version: 17.1" plus the closing text, which therefore starts with its
// own full stop. With no part present there is no sentence, not even the closing.
std::optional<std::string> joinedParts(std::initializer_list<std::optional<std::string>> parts,
                                       std::string_view closing) {
    std::string text;
    for (const auto& part : parts) {
        if (!part) continue;
        if (!text.empty()) text += ". ";
        text += *part;
    }
    if (text.empty()) return std::nullopt;
    // Appending through `data()` reads up to a terminating null, so `closing` must be
    // null-terminated, as the string literals passed by the callers are.
    return text + closing.data();
}

// Chooses the metadata by storage kind, not by rule, and one kind covers several tools. Each case
// must therefore cope with items that have none of the expected files. It may throw; `evidence` is
// the wrapper that doesn't let read errors out.
std::optional<std::string> readEvidence(const FileURL& item, StorageAssetKind kind, std::stop_token stop) {
    switch (kind) {
    case Kind::virtualMachine: {
        // Parallels and VMware machines and loose disk images have this kind too. The extension
        // test ends those cases before any file is opened.
        if (UnicodeText::lowercased(item.pathExtension()) != "utm") return std::nullopt;
        const auto config = metadata(item, "config.plist", stop);
        if (!config) return std::nullopt;
        const auto information = config->find("Information");
        if (information == config->end() || !information->second.dictionaryValue()) return std::nullopt;
        const auto name = acceptedText(*information->second.dictionaryValue(), "Name");
        if (!name) return std::nullopt;
        return "Machine name in local configuration: " + *name + ". Runtime state was not queried.";
    }
    case Kind::runtime: {
        // Android and package-manager folders also arrive with this kind. Without a readable
        // `device.plist` they end with no sentence.
        const auto device = metadata(item, "device.plist", stop);
        if (!device) return std::nullopt;
        // Either value may be missing or rejected on its own; the sentence is then built from the
        // other one.
        const auto name = acceptedText(*device, "name");
        const auto runtime = acceptedText(*device, "runtime");
        return joinedParts({name ? std::optional("Simulator: " + *name) : std::nullopt,
                            runtime ? std::optional("Runtime: " + *runtime) : std::nullopt},
                           ". Registration does not imply the device is unused.");
    }
    case Kind::model: {
        const std::string last = item.lastPathComponent();
        // Ollama and LM Studio items share the model kind, so the name prefix selects the
        // repository folders whose `refs` and `snapshots` can be counted. The test keeps letter
        // case.
        if (!last.starts_with("models--") && !last.starts_with("datasets--") && !last.starts_with("spaces--"))
            return std::nullopt;
        const std::size_t references = entryCount(item.appending("refs", true), stop);
        const std::size_t revisions = entryCount(item.appending("snapshots", true), stop);
        return "Local repository inventory: " + std::to_string(references) + " top-level references and " +
               std::to_string(revisions) +
               " cached revisions. Snapshot links were not followed; shared blobs are measured once. These counts "
               "do not identify unused revisions.";
    }
    case Kind::backup: {
        const auto info = metadata(item, "Info.plist", stop);
        if (!info) return std::nullopt;
        const auto device = acceptedText(*info, "Device Name");
        const auto version = acceptedText(*info, "Product Version");
        return joinedParts({device ? std::optional("Device: " + *device) : std::nullopt,
                            version ? std::optional("System version: " + *version) : std::nullopt},
                           ". Backup usability was not verified.");
    }
    default: return std::nullopt;
    }
}

// Digits in groups separated by single dots, such as 2024 or 24.1.0; ASCII digits only, whatever the locale.
bool isVersionNumber(std::string_view name) {
    // True just after a digit, which is the one place where a dot may stand and where the name may
    // end. So "24.1.0" passes, while ".5", "24..1", "24." and an empty name fail.
    bool digitBefore = false;
    for (char c : name) {
        if (c >= '0' && c <= '9') {
            digitBefore = true;
        } else if (c == '.' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

}  // namespace

// Rules for a tool's own folders and bundles come before those that judge by extension alone. A
// "disk.vmdk" inside "work.vmwarevm" is thus VMware's, while the same file elsewhere becomes a
// disk image without an owner. Moving a rule can change the owner, kind and handoff of paths that
// fit two rules.
Description describe(const FileURL& item, const FileURL& home, const std::vector<InstalledApplication>& applications) {
    const ItemTerms terms(item, home);
    using C = JunkCategory;

    // The home folders are tested as paths and the system-wide one as a text prefix, because
    // `inside` can test only below `home`.
    if (terms.inside("Library/Application Support/Adobe") || terms.inside("Library/Caches/Adobe") ||
        terms.beginsWith("/Library/Application Support/Adobe/"))
        return adobe(terms, applications);
    // The two identifier folders match wherever they occur in the path, the other two just below
    // home. Standing before the extension rule, this keeps a ".raw" disk in Docker's folders with
    // Docker.
    if (terms.componentEquals("com.docker.docker") || terms.componentEquals("group.com.docker") ||
        terms.inside(".docker") || terms.inside("Library/Application Support/Docker"))
        return made("docker.storage", "Docker Desktop", Kind::containerStorage, C::developer, Handoff::docker,
                    "Docker images, containers, build cache and volumes need separate decisions in Docker. Virtual "
                    "capacity is not host allocation. No engine was started and no remote context was contacted.",
                    Recurrence::returnsIfReused, {"com.docker.docker"});
    for (const RuntimeFolder& runtime : containerRuntimes) {
        if (!terms.inside(runtime.folder)) continue;
        // The owner identifiers are left empty for these runtimes, so no installed version can be
        // listed and no running application can be detected for them later.
        return made("managed." + std::string(rawValue(runtime.handoff)), std::string(runtime.owner),
                    Kind::containerStorage, C::developer, runtime.handoff, managedText, Recurrence::returnsIfReused);
    }
    if (terms.componentEquals("parallels") || terms.componentEndsWith(".pvm"))
        return made("parallels.machine", "Parallels", Kind::virtualMachine, C::developer, Handoff::parallels,
                    "Use Parallels to inspect snapshots, shut down a suspended guest or reclaim disk space. Guest free "
                    "space and host allocation are different.",
                    Recurrence::returnsIfReused, {"com.parallels.desktop.console"});
    if (terms.componentEndsWith(".vmwarevm"))
        return made("vmware.machine", "VMware Fusion", Kind::virtualMachine, C::developer, Handoff::vmware,
                    "This bundle can contain a complete operating system and snapshot chain. Manage it in VMware "
                    "Fusion.",
                    Recurrence::returnsIfReused, {"com.vmware.fusion"});
    // Two spellings on purpose: the component test needs the lowered "com.utmapp.utm", while the
    // owner identifier keeps its capitals because it is compared exactly with installed bundle
    // identifiers.
    if (terms.componentEquals("com.utmapp.utm") || terms.componentEndsWith(".utm"))
        return made("utm.machine", "UTM", Kind::virtualMachine, C::developer, Handoff::utm,
                    "Manage this machine and its disk images in UTM. A stopped machine is not disposable.",
                    Recurrence::returnsIfReused, {"com.utmapp.UTM"});
    // Reached by images that none of the rules above claimed. The format alone proves no owner, so
    // there is no handoff, and the recurrence stays unknown.
    if (terms.extensionIsOneOf({"raw", "qcow2", "vmdk", "vdi", "hdd", "vhdx", "sparsebundle", "sparseimage"}))
        return made("disk-image.unknown", "Disk image \u2014 owner not established", Kind::virtualMachine, C::developer,
                    std::nullopt,
                    "The format may represent a virtual disk. Inspect its owner; capacity, allocation and "
                    "reclaimable space are not interchangeable.",
                    Recurrence::unknown);
    // Follows the extension rule, so a ".sparseimage" in a developer folder is reported as a disk
    // image without an owner, not as an Xcode component.
    if (terms.inside("Library/Developer") || terms.beginsWith("/Library/Developer/"))
        return made("xcode.component", "Xcode / Apple developer tools", Kind::runtime, C::developer, Handoff::xcode,
                    "Manage installed platforms and simulator runtimes in Xcode Settings. Simulator devices may "
                    "contain app data; archives and dSYMs are retained.",
                    Recurrence::returnsIfReused, {"com.apple.dt.Xcode"});
    if (terms.inside("Library/Android") || terms.inside(".android"))
        return made("android.component", "Android SDK / emulator", Kind::runtime, C::developer, Handoff::android,
                    "Use Android Studio SDK Manager or Device Manager. Emulator user data and snapshots are not "
                    "caches.",
                    Recurrence::returnsIfReused);
    // The model kind set here lets `evidence` count references and revisions when the item is a
    // single repository folder.
    if (terms.inside(".cache/huggingface"))
        return made("huggingface.repository", "Hugging Face", Kind::model, C::developer, Handoff::huggingFace,
                    "Revisions may share blobs. Use the manager's preview and reference-aware cleanup; absence of a "
                    "tag does not mean a model is unwanted.",
                    Recurrence::returnsIfReused);
    if (terms.inside(".ollama"))
        return made("ollama.models", "Ollama", Kind::model, C::developer, Handoff::ollama,
                    "Models share content-addressed blobs. Choose models in Ollama; removing a blob directly can "
                    "damage several models.",
                    Recurrence::returnsIfReused);
    if (terms.inside(".lmstudio") || terms.inside("Library/Application Support/LM Studio"))
        return made("lmstudio.models", "LM Studio", Kind::model, C::developer, Handoff::lmStudio,
                    "Inspect downloaded model variants in LM Studio. Model files, chats and presets are distinct "
                    "data; this finding authorizes no removal.",
                    Recurrence::unknown);
    if (terms.inside("Library/Application Support/MobileSync/Backup"))
        return made("apple.device-backup", "iPhone / iPad backup", Kind::backup, C::user, Handoff::backups,
                    "This backup may be the only copy of device data. Use Finder Manage Backups and confirm what you "
                    "intend to retain.",
                    Recurrence::unknown);
    if (terms.componentEndsWith(".fcpbundle"))
        return made("finalcut.library", "Final Cut Pro", Kind::generatedMedia, C::applications, Handoff::finalCut,
                    "Use Delete Generated Library Files in Final Cut. Original media must be available before proxies "
                    "or optimized media can be regenerated. Project libraries can contain originals.",
                    Recurrence::returnsIfReused, {"com.apple.FinalCut"});
    // The extension "dmg" stands here and not in the disk-image list above, so such a file is an
    // installer in the user category and not a virtual machine.
    if (terms.extensionIsOneOf({"dmg", "pkg", "ipsw"}))
        return made("download.installer", "Installer / disk-image download", Kind::installer, C::user, std::nullopt,
                    "An installer may be needed for offline use or an older version. Its extension and age do not "
                    "establish that it is disposable.",
                    Recurrence::unknown);
    // The uv folder is matched by its path below home, the others by folder name at any depth; a
    // project's own ".gradle" folder is therefore covered too.
    const bool packageManaged = terms.inside(".local/share/uv") ||
                                std::any_of(packageManagerFolders.begin(), packageManagerFolders.end(),
                                            [&](std::string_view name) { return terms.componentEquals(name); });
    if (packageManaged)
        return made("package.managed", "Managed development storage", Kind::runtime, C::developer, std::nullopt,
                    "Installed environments, dependencies and build caches need separate decisions in their owning "
                    "tools. No unused-state inference was made.",
                    Recurrence::returnsIfReused);
    return applicationSupport(item, applications);
}

// Turns exceptions into an absent sentence, so missing details can't fail a scan. A stop request
// is swallowed the same way; a caller that must end has to check for it itself, as the findings
// walk does at each node.
std::optional<std::string> evidence(const FileURL& item, StorageAssetKind kind, std::stop_token stop) {
    try {
        return readEvidence(item, kind, stop);
    } catch (const std::exception&) {
        // Missing, linked, oversized, malformed or cancelled: no sentence, and nothing to tell.
        return std::nullopt;
    }
}

// Splitting makes the children separate findings, while a refusal keeps the folder as one. The
// depth test comes first, so a known container name does not override the limit.
bool shouldDescend(const FileURL& folder, int depth) {
    if (depth > deepestSplit) return false;
    // Names are lower case and match regardless of the parent, so a "models" or "devices" folder
    // of an unrelated tool is split as well. The set is built once, on the first call.
    static const std::set<std::string, std::less<>> containers = {"adobe",
                                                                  "common",
                                                                  "after effects",
                                                                  "premiere pro",
                                                                  "premiere",
                                                                  "adobe media encoder",
                                                                  "mobilesync",
                                                                  "backup",
                                                                  "coresimulator",
                                                                  "profiles",
                                                                  "runtimes",
                                                                  "devices",
                                                                  "xcode",
                                                                  "sdk",
                                                                  "system-images",
                                                                  "avd",
                                                                  "hub",
                                                                  "models",
                                                                  "virtual machines.localized",
                                                                  "parallels"};
    const std::string last = UnicodeText::lowercased(folder.lastPathComponent());
    if (containers.contains(last)) return true;
    // Version folders are split just below a folder named exactly "Adobe". ".../Adobe/After
    // Effects/24.1" qualifies; "24.1 beta" does not, and neither does a "24.1" folder under
    // another vendor.
    return UnicodeText::lowercased(folder.path).find("/adobe/") != std::string::npos && isVersionNumber(last);
}

}  // namespace sorvel::ManagedStorageInventory
