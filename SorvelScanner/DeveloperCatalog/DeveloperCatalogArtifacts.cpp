// The project artifact rules of the catalogue and how one folder is matched against them.
#include "DeveloperCatalog.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "model/FileIdentity.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

namespace sorvel::DeveloperCatalog {

namespace {

using Eco = DeveloperEcosystem;
using K = DeveloperStorageKind;

// The tables name only the fields a rule sets; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<DeveloperArtifactRule> artifactTable() {
    // Marker list shared by the pytest, mypy and Ruff rules, each of which gets its own copy. The
    // markers are alternatives: one of the seven names beside the folder is enough. The tox and
    // nox rules carry their own shorter lists, so a change here does not reach them.
    const std::vector<std::string> python = {"pyproject.toml", "setup.py",   "setup.cfg", "requirements.txt",
                                             "tox.ini",        "pytest.ini", "Pipfile"};
    // Table order is the order of the results, and a name may occur twice. A "build" folder beside
    // both pubspec.yaml and build.gradle yields the Flutter rule and then the Gradle rule;
    // "target" is shared by Rust and Maven in the same way. Only "cmake-build-" is a prefix, so
    // the other names must match in full. Designated initializers have to follow the declaration
    // order of the struct's fields, so a new field in an entry can't go just anywhere.
    std::vector<DeveloperArtifactRule> rules = {
        // 1
        {.name = "node_modules",
         .ecosystem = Eco::node,
         .kind = K::dependencies,
         .title = "Node.js dependencies",
         .consequence = "The project can't run or build until its packages are installed again.",
         .restore = "Run npm install (or yarn, pnpm or bun install) in the project.",
         .markers = {"package.json"}},
        // 2
        {.name = ".next",
         .ecosystem = Eco::node,
         .kind = K::buildOutput,
         .title = "Next.js build output",
         .consequence = "Next.js rebuilds it on the next build or dev run.",
         .restore = "Run the project's build or dev command.",
         .markers = {"package.json"}},
        // 3
        {.name = ".nuxt",
         .ecosystem = Eco::node,
         .kind = K::buildOutput,
         .title = "Nuxt build output",
         .consequence = "Nuxt rebuilds it on the next build or dev run.",
         .restore = "Run the project's build or dev command.",
         .markers = {"package.json"}},
        // 4
        {.name = ".turbo",
         .ecosystem = Eco::node,
         .kind = K::buildOutput,
         .title = "Turborepo cache",
         .consequence = "Turborepo runs its tasks in full the next time instead of using cached results.",
         .restore = "Run the project's build again.",
         .markers = {"package.json", "turbo.json"}},
        // 5
        {.name = ".parcel-cache",
         .ecosystem = Eco::node,
         .kind = K::buildOutput,
         .title = "Parcel cache",
         .consequence = "Parcel rebuilds its cache; the next build is slower.",
         .restore = "Run the project's build again.",
         .markers = {"package.json"}},
        // 6
        {.name = ".svelte-kit",
         .ecosystem = Eco::node,
         .kind = K::buildOutput,
         .title = "SvelteKit output",
         .consequence = "SvelteKit generates it again on the next build or dev run.",
         .restore = "Run the project's build or dev command.",
         .markers = {"package.json"}},
        // 7
        {.name = ".angular",
         .ecosystem = Eco::node,
         .kind = K::buildOutput,
         .title = "Angular CLI cache",
         .consequence = "The Angular CLI rebuilds its cache; the next build is slower.",
         .restore = "Run ng build or ng serve.",
         .markers = {"angular.json"}},
        // 8
        {.name = "vendor",
         .ecosystem = Eco::php,
         .kind = K::dependencies,
         .title = "Composer dependencies",
         .consequence = "The project can't run until its packages are installed again.",
         .restore = "Run composer install in the project.",
         .markers = {"composer.json"}},
        // 9
        {.name = ".dart_tool",
         .ecosystem = Eco::flutter,
         .kind = K::buildOutput,
         .title = "Dart tool output",
         .consequence = "Recreated by flutter pub get and the next build.",
         .restore = "Run flutter pub get.",
         .markers = {"pubspec.yaml"}},
        // 10
        {.name = "build",
         .ecosystem = Eco::flutter,
         .kind = K::buildOutput,
         .title = "Flutter build output",
         .consequence = "Flutter rebuilds it on the next build or run.",
         .restore = "Run flutter build or flutter run.",
         .markers = {"pubspec.yaml"}},
        // 11
        {.name = "build",
         .ecosystem = Eco::gradle,
         .kind = K::buildOutput,
         .title = "Gradle build output",
         .consequence = "Gradle rebuilds it on the next build.",
         .restore = "Run the project's Gradle build.",
         .markers = {"build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts"}},
        // 12
        {.name = ".gradle",
         .ecosystem = Eco::gradle,
         .kind = K::buildOutput,
         .title = "Gradle project cache",
         .consequence = "Gradle recreates it on the next build.",
         .restore = "Run the project's Gradle build.",
         .markers = {"build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts"}},
        // 13
        {.name = ".cxx",
         .ecosystem = Eco::gradle,
         .kind = K::buildOutput,
         .title = "Android native build output",
         .consequence = "The Android native build runs again in full.",
         .restore = "Build the app again.",
         .markers = {"build.gradle", "build.gradle.kts"}},
        // 14
        {.name = "target",
         .ecosystem = Eco::rust,
         .kind = K::buildOutput,
         .title = "Rust build output",
         .consequence = "Cargo rebuilds it; the next build takes longer.",
         .restore = "Run cargo build.",
         .markers = {"Cargo.toml"},
         .acceptsCacheTag = true},
        // 15
        {.name = "target",
         .ecosystem = Eco::maven,
         .kind = K::buildOutput,
         .title = "Maven build output",
         .consequence = "Maven rebuilds it on the next build.",
         .restore = "Run mvn package.",
         .markers = {"pom.xml"}},
        // 16
        {.name = ".build",
         .ecosystem = Eco::swift,
         .kind = K::buildOutput,
         .title = "Swift package build output",
         .consequence = "SwiftPM rebuilds it; the next build takes longer.",
         .restore = "Run swift build.",
         .markers = {"Package.swift"}},
        // 17
        {.name = "DerivedData",
         .ecosystem = Eco::xcode,
         .kind = K::buildOutput,
         .title = "Xcode build data",
         .consequence = "Xcode rebuilds it on the next build.",
         .restore = "Build the project in Xcode.",
         .markerSuffixes = {".xcodeproj", ".xcworkspace"}},
        // 18
        {.name = "Pods",
         .ecosystem = Eco::cocoapods,
         .kind = K::dependencies,
         .title = "CocoaPods dependencies",
         .consequence = "The app can't build until pods are installed again. If the project keeps Pods in Git, Git "
                        "shows them as deleted.",
         .restore = "Run pod install.",
         .markers = {"Podfile"}},
        // 19
        {.name = "Carthage",
         .ecosystem = Eco::carthage,
         .kind = K::dependencies,
         .title = "Carthage dependencies",
         .consequence = "The app can't build until dependencies are fetched and built again.",
         .restore = "Run carthage bootstrap.",
         .markers = {"Cartfile"}},
        // 20
        {.name = "cmake-build-",
         .prefix = true,
         .ecosystem = Eco::cmake,
         .kind = K::buildOutput,
         .title = "CMake build folder",
         .consequence = "The IDE configures and builds it again.",
         .restore = "Build the project again.",
         .markers = {"CMakeLists.txt"}},
        // 21
        {.name = ".pytest_cache",
         .ecosystem = Eco::python,
         .kind = K::buildOutput,
         .title = "pytest cache",
         .consequence = "pytest forgets which tests failed last time.",
         .restore = "Run the tests again.",
         .markers = python,
         .acceptsCacheTag = true},
        // 22
        {.name = ".mypy_cache",
         .ecosystem = Eco::python,
         .kind = K::buildOutput,
         .title = "mypy cache",
         .consequence = "The next type check takes longer.",
         .restore = "Run mypy again.",
         .markers = python,
         .acceptsCacheTag = true},
        // 23
        {.name = ".ruff_cache",
         .ecosystem = Eco::python,
         .kind = K::buildOutput,
         .title = "Ruff cache",
         .consequence = "The next lint run takes slightly longer.",
         .restore = "Run ruff again.",
         .markers = python,
         .acceptsCacheTag = true},
        // 24
        {.name = ".tox",
         .ecosystem = Eco::python,
         .kind = K::dependencies,
         .title = "tox environments",
         .consequence = "tox creates its test environments again on the next run.",
         .restore = "Run tox.",
         .markers = {"tox.ini", "pyproject.toml", "setup.cfg"}},
        // 25
        {.name = ".nox",
         .ecosystem = Eco::python,
         .kind = K::dependencies,
         .title = "nox environments",
         .consequence = "nox creates its sessions again on the next run.",
         .restore = "Run nox.",
         .markers = {"noxfile.py"}},
        // 26
        {.name = "_build",
         .ecosystem = Eco::elixir,
         .kind = K::buildOutput,
         .title = "Elixir build output",
         .consequence = "Mix compiles the project again.",
         .restore = "Run mix compile.",
         .markers = {"mix.exs"}},
        // 27
        {.name = "deps",
         .ecosystem = Eco::elixir,
         .kind = K::dependencies,
         .title = "Elixir dependencies",
         .consequence = "Dependencies are fetched again.",
         .restore = "Run mix deps.get.",
         .markers = {"mix.exs"}},
        // 28
        {.name = ".zig-cache",
         .ecosystem = Eco::zig,
         .kind = K::buildOutput,
         .title = "Zig cache",
         .consequence = "Zig rebuilds its cache on the next build.",
         .restore = "Run zig build.",
         .markers = {"build.zig"}},
        // 29
        {.name = "zig-cache",
         .ecosystem = Eco::zig,
         .kind = K::buildOutput,
         .title = "Zig cache",
         .consequence = "Zig rebuilds its cache on the next build.",
         .restore = "Run zig build.",
         .markers = {"build.zig"}},
        // 30
        {.name = ".terraform",
         .ecosystem = Eco::terraform,
         .kind = K::dependencies,
         .title = "Terraform providers and modules",
         .consequence = "Terraform downloads providers and modules again. Your state files are not in this folder.",
         .restore = "Run terraform init.",
         .markerSuffixes = {".tf"}},
        // 31
        {.name = ".pio",
         .ecosystem = Eco::platformio,
         .kind = K::buildOutput,
         .title = "PlatformIO build output",
         .consequence = "PlatformIO rebuilds firmware and downloads libraries again.",
         .restore = "Run pio run.",
         .markers = {"platformio.ini"}},
        // 32
        {.name = ".stack-work",
         .ecosystem = Eco::haskell,
         .kind = K::buildOutput,
         .title = "Stack build output",
         .consequence = "Stack rebuilds the project.",
         .restore = "Run stack build.",
         .markers = {"stack.yaml"}},
        // 33
        {.name = "obj",
         .ecosystem = Eco::dotnet,
         .kind = K::buildOutput,
         .title = ".NET intermediate output",
         .consequence = "dotnet rebuilds it on the next build.",
         .restore = "Run dotnet build.",
         .markerSuffixes = {".csproj", ".fsproj", ".vbproj"}},
        // 34
        {.name = "bin",
         .ecosystem = Eco::dotnet,
         .kind = K::buildOutput,
         .title = ".NET build output",
         .consequence = "dotnet rebuilds it on the next build.",
         .restore = "Run dotnet build.",
         .markerSuffixes = {".csproj", ".fsproj", ".vbproj"}},
    };
    return rules;
}
#pragma GCC diagnostic pop

// A regular file or a folder at `url`, not a link and not anything else.
bool isFileOrFolder(const FileURL& url) {
    // The answer is a plain yes or no: an exception from the identity read becomes false, so one
    // unreadable marker doesn't end the matching of the other rules.
    try {
        const FileIdentity identity = FileIdentity::read(url);
        // A folder counts as a marker as much as a file does. This type check belongs to the disk
        // path only; when the caller supplies sibling names, artifactRules compares names and
        // nothing else.
        return identity.isRegular() || identity.isDirectory();
    } catch (const std::exception&) {
        return false;
    }
}

// The names in folder `url`, listed without following links; none when it cannot be listed.
std::set<std::string> namesIn(const FileURL& url) {
    // Declared outside the try block so that the handler can empty it and the function has a
    // single return for both outcomes.
    std::set<std::string> names;
    try {
        // The callback gets the descriptor of the folder that holds `url` together with the last
        // name of `url`, and lists that name relative to the descriptor. The full `url` goes along
        // as well, as the base for the listed entries.
        const auto entries = FileIdentity::withParent(
            url, [&url](int parent, const std::string& name) { return noFollowDirectoryURLs(parent, name, url); });
        // Keeping just the last component gives this set the same form as the caller's
        // `siblingNames`, so the suffix check can use either one without knowing its source.
        for (const FileURL& entry : entries) names.insert(entry.lastPathComponent());
    } catch (const std::exception&) {
        // An exception can arrive after some names were inserted. Emptying the set makes the
        // result all or nothing, so no match rests on half a listing.
        names.clear();
    }
    // An empty set stands for an empty folder as well as for a failed listing. The caller can't
    // tell them apart and needn't: in both cases no suffix rule finds a marker.
    return names;
}

// Compares the folder's name with one rule, byte by byte and with case kept, so "Build" does not
// match the rule for "build".
bool nameMatches(const DeveloperArtifactRule& rule, std::string_view name) {
    if (!rule.prefix) return name == rule.name;
    // The name must be longer than the prefix. "cmake-build-debug" has 17 characters against 12
    // and matches; a folder called just "cmake-build-" has 12 against 12 and does not.
    return name.size() > rule.name.size() && name.starts_with(rule.name);
}

// Tests a sibling against a marker suffix and asks for at least one character before it. "main.tf"
// (7 characters against 3) is a Terraform marker, while a hidden file named only ".tf" is not.
bool endsWithLonger(std::string_view name, std::string_view suffix) {
    return name.size() > suffix.size() && name.ends_with(suffix);
}

}  // namespace

// The table is built by the first call and then shared. The reference stays valid until the
// program's static objects are destroyed, so callers may keep pointers to the rules while the
// program runs.
const std::vector<DeveloperArtifactRule>& artifacts() {
    // Initialisation of a function-local static runs once even when several threads make the first
    // call together; the others wait for it.
    static const std::vector<DeveloperArtifactRule> all = artifactTable();
    return all;
}

// Each rule has to pass the name test and then needs one piece of evidence, tried in this order:
// an exact marker beside the folder, a sibling with a marker suffix, a cache tag inside the
// folder. A disk error counts as missing evidence. The result holds copies of the rules and is
// empty when nothing matches.
std::vector<DeveloperArtifactRule> artifactRules(const FileURL& folder,
                                                 const std::optional<std::set<std::string>>& siblingNames) {
    const std::string name = folder.lastPathComponent();
    // Markers are looked for beside the folder, not in it: for "app/node_modules" the marker is
    // "app/package.json".
    const FileURL parent = folder.deletingLastPathComponent();
    // The parent is listed at most once per call, and only when a suffix rule needs it.
    std::optional<std::set<std::string>> listed;
    // The explicit return type matters: without it the lambda would return a copy of the whole set
    // on each call. The reference points at the caller's set or at `listed`, and both outlive the
    // loop below.
    auto siblings = [&]() -> const std::set<std::string>& {
        if (siblingNames) return *siblingNames;
        // The optional separates "not listed yet" from "listed and found empty", so a parent that
        // can't be listed is not tried again for a later rule.
        if (!listed) listed = namesIn(parent);
        return *listed;
    };

    std::vector<DeveloperArtifactRule> matches;
    for (const DeveloperArtifactRule& rule : artifacts()) {
        // The name test comes first because it needs no disk access. A folder whose name is in no
        // rule costs only string comparisons.
        if (!nameMatches(rule, name)) continue;
        bool accepted = false;
        for (const std::string& marker : rule.markers) {
            // A supplied set is final, even when it is empty: the disk is then not asked for
            // markers. Only an absent set leads to one identity read per marker.
            accepted = siblingNames ? siblingNames->contains(marker) : isFileOrFolder(parent.appending(marker));
            // Leaving at the first hit is needed for the result, not just for speed, because each
            // pass overwrites `accepted`. For ".turbo" with package.json present and turbo.json
            // absent, a second pass would turn true back into false.
            if (accepted) break;
        }
        // Listing the parent costs more than asking for one name, so it waits until the exact
        // markers have failed. In the present table only DerivedData, .terraform, obj and bin have
        // suffixes, and those four have no exact markers.
        if (!accepted && !rule.markerSuffixes.empty()) {
            for (const std::string& sibling : siblings()) {
                // Here `accepted` can only change to true, so the remaining suffixes can't undo a
                // hit and the inner loop needs no exit of its own.
                for (const std::string& suffix : rule.markerSuffixes)
                    if (endsWithLonger(sibling, suffix)) accepted = true;
                if (accepted) break;
            }
        }
        // The tag is read from inside the folder and can replace a missing marker: a "target"
        // without Cargo.toml beside it still matches the Rust rule if it is tagged. With pom.xml
        // beside it, the Maven rule follows as a second match. This check reads the disk even when
        // `siblingNames` was supplied.
        if (!accepted && rule.acceptsCacheTag) accepted = hasCacheDirectoryTag(folder);
        if (accepted) matches.push_back(rule);
    }
    return matches;
}

// Opens the tag relative to its folder's descriptor, confirms the type on the open file and
// compares its first bytes. Whatever goes wrong on the way means "no tag".
bool hasCacheDirectoryTag(const FileURL& folder) {
    try {
        return FileIdentity::withParent(folder.appending("CACHEDIR.TAG"), [](int directory, const std::string& name) {
            // O_NOFOLLOW makes the open fail when the tag is a symbolic link. O_NONBLOCK keeps the
            // open from waiting for a writer when the name belongs to a FIFO, since the type is
            // checked only afterwards.
            UniqueFd file(::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            // A missing tag, the usual case, ends here, and so do a link and a file that may not
            // be read.
            if (!file) return false;
            struct stat status {};
            // The type is taken from the open descriptor and not from the name, so the file that
            // was checked is the file that is read next, even if the name is replaced in between.
            if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
            // Exactly as long as the signature, 43 bytes, with no room for a terminator. The
            // comparison below therefore passes the length explicitly.
            std::array<char, cacheDirectorySignature.size()> buffer{};
            const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
            // A shorter file gives a count below 43 and a failed read gives -1. Casting the size
            // to ssize_t keeps the comparison signed. Bytes after the 43rd are not read, so a tag
            // may go on with a newline and comments.
            return count == static_cast<ssize_t>(buffer.size()) &&
                   std::string_view(buffer.data(), buffer.size()) == cacheDirectorySignature;
        });
    } catch (const std::exception&) {
        // Exceptions from reaching the folder end as "no tag", which lets artifactRules go on with
        // its next rule.
        return false;
    }
}

}  // namespace sorvel::DeveloperCatalog
