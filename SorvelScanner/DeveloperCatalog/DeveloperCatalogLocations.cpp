// The location rules of the catalogue: the fixed tool locations, then the rules generated for each editor.
#include "DeveloperCatalog.h"

#include <initializer_list>

namespace sorvel::DeveloperCatalog {

namespace {

using T = DeveloperTool;
using K = DeveloperStorageKind;
using E = DeveloperLocationRule::Expansion;
using Names = std::set<std::string>;

// Turns one of the header's shared process or bundle groups into the owning set that a rule
// stores. Arrays of different lengths are different types, so the length is a template parameter,
// deduced from the argument; the same function serves the group with one entry and the one with
// fourteen.
template <size_t N>
Names G(const std::array<std::string_view, N>& group) {
    // The range constructor makes a std::string from each view, a conversion that is explicit and
    // would not happen by plain assignment. The set sorts the names and drops duplicates, so the
    // order inside a group has no effect on a rule.
    return Names(group.begin(), group.end());
}

// Counterpart of G for names written directly in a table entry, such as S({"brew", "ruby",
// "curl"}). The braces inside the parentheses are needed, because the parameter is a list and not
// a series of arguments. The names are copied into the set, so nothing refers to the list after
// the call.
Names S(std::initializer_list<std::string_view> names) { return Names(names.begin(), names.end()); }

// Union of two name sets, used where a rule needs a shared group and something more.
// G(xcodeProcesses) + G(simulatorProcesses) gives 4 + 2 = 6 names, and G(rubyProcesses) +
// S({"xcodebuild"}) gives 4 + 1 = 5. Names is only an alias for a standard set, so
// argument-dependent lookup searches namespace std and not this one; the operator has to be
// declared before the tables that use it.
Names operator+(Names a, const Names& b) {
    // The left operand is taken by value, so this changes the function's own copy and never a
    // caller's set. A name that both sides hold is inserted once, which makes the result
    // independent of the operand order.
    a.insert(b.begin(), b.end());
    // A by-value parameter is moved out on return, so a sum of two temporaries does not copy the
    // left set again.
    return a;
}

// The tables name only the fields a rule sets; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<DeveloperLocationRule> fixedRules() {
    // Paths are relative to the home folder, without a leading slash. Order counts, because
    // lookups take the first match. Each managed entry has guidance, no process names and no
    // expansion, and lookups for removable folders pass over it. Entries with E::children() also
    // cover the direct subfolders, so one project's folder under DerivedData can be found by
    // itself. Library/Caches/Google is limited to children that start with "AndroidStudio", so its
    // other subfolders are left alone. An entry that omits `generatedOutput` keeps the default, so
    // set it only where the tool recreates the content by itself.
    return {
        // 1
        {.id = "xcode.derived-data",
         .path = "Library/Developer/Xcode/DerivedData",
         .tool = T::xcode,
         .kind = K::rebuilds,
         .title = "Build data",
         .consequence = "Xcode rebuilds this project's build data and index the next time you build or open it.",
         .restore = "Build the project in Xcode.",
         .processes = G(xcodeProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::children(),
         .generatedOutput = true},
        // 2
        {.id = "xcode.cache",
         .path = "Library/Caches/com.apple.dt.Xcode",
         .tool = T::xcode,
         .kind = K::rebuilds,
         .title = "Xcode cache",
         .consequence = "Xcode recreates its cache. Close builds and device debugging first.",
         .processes = G(xcodeProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::none()},
        // 3
        {.id = "xcode.device-support.ios",
         .path = "Library/Developer/Xcode/iOS DeviceSupport",
         .tool = T::xcode,
         .kind = K::downloads,
         .title = "iOS device support",
         .consequence = "Xcode copies these debugging symbols from the device again the next time you connect it. That "
                        "can take several minutes.",
         .restore = "Connect the device and open Xcode.",
         .processes = G(xcodeProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::children()},
        // 4
        {.id = "xcode.device-support.watchos",
         .path = "Library/Developer/Xcode/watchOS DeviceSupport",
         .tool = T::xcode,
         .kind = K::downloads,
         .title = "watchOS device support",
         .consequence = "Xcode copies these debugging symbols from the watch again the next time you debug on it.",
         .restore = "Connect the watch and open Xcode.",
         .processes = G(xcodeProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::children()},
        // 5
        {.id = "xcode.device-support.tvos",
         .path = "Library/Developer/Xcode/tvOS DeviceSupport",
         .tool = T::xcode,
         .kind = K::downloads,
         .title = "tvOS device support",
         .consequence = "Xcode copies these debugging symbols from the Apple TV again the next time you debug on it.",
         .restore = "Connect the Apple TV and open Xcode.",
         .processes = G(xcodeProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::children()},
        // 6
        {.id = "xcode.device-support.visionos",
         .path = "Library/Developer/Xcode/visionOS DeviceSupport",
         .tool = T::xcode,
         .kind = K::downloads,
         .title = "visionOS device support",
         .consequence = "Xcode copies these debugging symbols from the device again the next time you debug on it.",
         .restore = "Connect the device and open Xcode.",
         .processes = G(xcodeProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::children()},
        // 7
        {.id = "xcode.documentation-cache",
         .path = "Library/Developer/Xcode/DocumentationCache",
         .tool = T::xcode,
         .kind = K::rebuilds,
         .title = "Documentation cache",
         .consequence = "Xcode downloads or rebuilds documentation when you open it.",
         .processes = G(xcodeProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::none()},
        // 8
        {.id = "xcode.archives",
         .path = "Library/Developer/Xcode/Archives",
         .tool = T::xcode,
         .kind = K::managed,
         .title = "Archives",
         .consequence = "Archives hold the builds you shipped and the symbol files needed to read crash reports. They "
                        "can't be rebuilt.",
         .guidance =
             "Open Xcode › Window › Organizer to review archives. Keep any build you distributed, with its dSYMs.",
         .expansion = E::none()},
        // 9
        {.id = "simulators.devices",
         .path = "Library/Developer/CoreSimulator/Devices",
         .tool = T::simulators,
         .kind = K::managed,
         .title = "Simulator devices",
         .consequence = "Each simulator keeps the apps and data you installed in it.",
         .guidance = "Manage simulators in Xcode › Window › Devices and Simulators. Sorvel can remove simulators whose "
                     "system version is no longer installed.",
         .expansion = E::none(),
         .commandIDs = {"simctl.delete-unavailable"}},
        // 10
        {.id = "simulators.caches",
         .path = "Library/Developer/CoreSimulator/Caches",
         .tool = T::simulators,
         .kind = K::managed,
         .title = "Simulator caches",
         .consequence = "Simulator system caches. Xcode manages this folder.",
         .guidance = "Removing simulator runtimes in Xcode › Settings › Components also removes their caches.",
         .expansion = E::none()},
        // 11
        {.id = "simulators.previews",
         .path = "Library/Developer/Xcode/UserData/Previews",
         .tool = T::simulators,
         .kind = K::rebuilds,
         .title = "SwiftUI preview devices",
         .consequence = "Xcode creates new preview simulators the next time you open a preview.",
         .processes = G(xcodeProcesses) + G(simulatorProcesses),
         .bundleIDs = G(xcodeBundleIDs),
         .expansion = E::none(),
         .generatedOutput = true},
        // 12
        {.id = "simulators.logs",
         .path = "Library/Logs/CoreSimulator",
         .tool = T::simulators,
         .kind = K::logs,
         .title = "Simulator logs",
         .consequence = "Past simulator logs are no longer available for troubleshooting.",
         .processes = G(simulatorProcesses),
         .bundleIDs = S({"com.apple.iphonesimulator"}),
         .expansion = E::none()},
        // 13
        {.id = "swiftpm.cache",
         .path = "Library/Caches/org.swift.swiftpm",
         .tool = T::swiftPackages,
         .kind = K::downloads,
         .title = "Swift package cache",
         .consequence = "Package repositories and binaries are downloaded again on the next resolve.",
         .processes = G(xcodeProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 14
        {.id = "cocoapods.cache",
         .path = "Library/Caches/CocoaPods",
         .tool = T::swiftPackages,
         .kind = K::downloads,
         .title = "CocoaPods download cache",
         .consequence =
             "Pods are downloaded again the next time you run pod install. Project Pods folders are separate.",
         .processes = G(rubyProcesses) + S({"xcodebuild"}),
         .expansion = E::none(),
         .generatedOutput = true},
        // 15
        {.id = "cocoapods.trunk",
         .path = ".cocoapods/repos/trunk",
         .tool = T::swiftPackages,
         .kind = K::downloads,
         .title = "CocoaPods trunk index",
         .consequence = "CocoaPods downloads the index again on the next install.",
         .processes = G(rubyProcesses),
         .expansion = E::none()},
        // 16
        {.id = "cocoapods.master",
         .path = ".cocoapods/repos/master",
         .tool = T::swiftPackages,
         .kind = K::downloads,
         .title = "CocoaPods legacy spec repository",
         .consequence = "An old copy of the full spec repository. Current CocoaPods uses the trunk index instead.",
         .processes = G(rubyProcesses),
         .expansion = E::none()},
        // 17
        {.id = "carthage.cache",
         .path = "Library/Caches/org.carthage.CarthageKit",
         .tool = T::swiftPackages,
         .kind = K::downloads,
         .title = "Carthage cache",
         .consequence = "Carthage downloads dependencies again on the next bootstrap.",
         .processes = S({"xcodebuild"}),
         .expansion = E::none()},
        // 18
        {.id = "gradle.caches",
         .path = ".gradle/caches",
         .tool = T::android,
         .kind = K::downloads,
         .title = "Gradle caches",
         .consequence = "Gradle downloads dependencies and rebuilds its caches on the next build. Offline builds stop "
                        "working until then.",
         .processes = G(gradleProcesses),
         .expansion = E::none()},
        // 19
        {.id = "gradle.wrapper",
         .path = ".gradle/wrapper/dists",
         .tool = T::android,
         .kind = K::downloads,
         .title = "Gradle wrapper download",
         .consequence = "The Gradle wrapper downloads this Gradle version again when a project needs it.",
         .processes = G(gradleProcesses),
         .expansion = E::children()},
        // 20
        {.id = "gradle.daemon",
         .path = ".gradle/daemon",
         .tool = T::android,
         .kind = K::logs,
         .title = "Gradle daemon logs",
         .consequence = "Old daemon logs are no longer available for troubleshooting.",
         .processes = G(gradleProcesses),
         .expansion = E::none()},
        // 21
        {.id = "gradle.jdks",
         .path = ".gradle/jdks",
         .tool = T::android,
         .kind = K::downloads,
         .title = "Gradle-provided JDKs",
         .consequence = "Gradle downloads a JDK again when a build asks for one.",
         .processes = G(gradleProcesses),
         .expansion = E::none()},
        // 22
        {.id = "android.studio-caches",
         .path = "Library/Caches/Google",
         .tool = T::android,
         .kind = K::rebuilds,
         .title = "Android Studio cache",
         .consequence = "Android Studio rebuilds its caches and indexes. The first launch afterwards is slower.",
         .processes = S({"studio"}),
         .bundleIDs = S({"com.google.android.studio"}),
         .expansion = E::childrenWithPrefix("AndroidStudio")},
        // 23
        {.id = "android.sdk",
         .path = "Library/Android/sdk",
         .tool = T::android,
         .kind = K::managed,
         .title = "Android SDK",
         .consequence =
             "Build tools, platforms, system images and the emulator. Projects need the versions they build against.",
         .guidance =
             "Remove versions you no longer use in Android Studio › Settings › Languages & Frameworks › Android SDK.",
         .expansion = E::none()},
        // 24
        {.id = "android.avd",
         .path = ".android/avd",
         .tool = T::android,
         .kind = K::managed,
         .title = "Android emulators",
         .consequence = "Each emulator keeps its own apps, data and snapshots.",
         .guidance = "Delete emulators you no longer use in Android Studio's Device Manager.",
         .expansion = E::none()},
        // 25
        {.id = "maven.repository",
         .path = ".m2/repository",
         .tool = T::android,
         .kind = K::review,
         .title = "Maven repository",
         .consequence = "Maven downloads dependencies again. Anything you installed locally with mvn install is lost "
                        "until you build it again.",
         .processes = G(gradleProcesses) + S({"mvn"}),
         .expansion = E::none()},
        // 26
        {.id = "dart.pub-hosted",
         .path = ".pub-cache/hosted",
         .tool = T::flutter,
         .kind = K::downloads,
         .title = "Pub package cache",
         .consequence = "Packages are downloaded again on the next flutter pub get. Globally activated tools are kept.",
         .processes = G(flutterProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 27
        {.id = "dart.pub-git",
         .path = ".pub-cache/git",
         .tool = T::flutter,
         .kind = K::downloads,
         .title = "Pub Git packages",
         .consequence = "Git dependencies are cloned again on the next flutter pub get.",
         .processes = G(flutterProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 28
        {.id = "flutter.fvm",
         .path = "fvm/versions",
         .tool = T::flutter,
         .kind = K::managed,
         .title = "Flutter versions (FVM)",
         .consequence = "Installed Flutter SDK versions that projects can pin.",
         .guidance = "Remove versions you no longer use with fvm remove <version>.",
         .expansion = E::none()},
        // 29
        {.id = "npm.cache",
         .path = ".npm/_cacache",
         .tool = T::node,
         .kind = K::downloads,
         .title = "npm cache",
         .consequence = "Packages are downloaded again. Offline installs stop working until then.",
         .processes = G(nodeProcesses),
         .expansion = E::none()},
        // 30
        {.id = "npm.npx",
         .path = ".npm/_npx",
         .tool = T::node,
         .kind = K::downloads,
         .title = "npx package cache",
         .consequence = "Commands run with npx download their packages again.",
         .processes = G(nodeProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 31
        {.id = "npm.logs",
         .path = ".npm/_logs",
         .tool = T::node,
         .kind = K::logs,
         .title = "npm logs",
         .consequence = "Old npm debug logs are no longer available.",
         .processes = G(nodeProcesses),
         .expansion = E::none()},
        // 32
        {.id = "yarn.cache",
         .path = "Library/Caches/Yarn",
         .tool = T::node,
         .kind = K::downloads,
         .title = "Yarn cache",
         .consequence = "Packages are downloaded again on the next yarn install.",
         .processes = G(nodeProcesses),
         .expansion = E::none()},
        // 33
        {.id = "yarn.berry",
         .path = ".yarn/berry/cache",
         .tool = T::node,
         .kind = K::downloads,
         .title = "Yarn global cache",
         .consequence = "Packages are downloaded again on the next yarn install.",
         .processes = G(nodeProcesses),
         .expansion = E::none()},
        // 34
        {.id = "bun.cache",
         .path = ".bun/install/cache",
         .tool = T::node,
         .kind = K::downloads,
         .title = "Bun cache",
         .consequence = "Packages are downloaded again on the next bun install.",
         .processes = G(nodeProcesses) + S({"bun"}),
         .expansion = E::none(),
         .generatedOutput = true},
        // 35
        {.id = "corepack.cache",
         .path = ".cache/node/corepack",
         .tool = T::node,
         .kind = K::downloads,
         .title = "Corepack downloads",
         .consequence = "Corepack downloads the package manager versions your projects ask for again.",
         .processes = G(nodeProcesses),
         .expansion = E::none()},
        // 36
        {.id = "node-gyp.cache",
         .path = "Library/Caches/node-gyp",
         .tool = T::node,
         .kind = K::downloads,
         .title = "node-gyp headers",
         .consequence = "Node headers are downloaded again the next time a native module builds.",
         .processes = G(nodeProcesses),
         .expansion = E::none()},
        // 37
        {.id = "pnpm.store",
         .path = "Library/pnpm/store",
         .tool = T::node,
         .kind = K::managed,
         .title = "pnpm store",
         .consequence = "Shared by every pnpm project on this Mac through file links. Deleting files here directly "
                        "would not free space.",
         .guidance = "pnpm can remove packages that no project uses.",
         .expansion = E::none(),
         .commandIDs = {"pnpm.store-prune"}},
        // 38
        {.id = "nvm.versions",
         .path = ".nvm/versions/node",
         .tool = T::node,
         .kind = K::managed,
         .title = "Node versions (nvm)",
         .consequence = "Installed Node.js versions with their global packages.",
         .guidance = "Remove versions you no longer use with nvm uninstall <version>.",
         .expansion = E::none()},
        // 39
        {.id = "pip.cache",
         .path = "Library/Caches/pip",
         .tool = T::python,
         .kind = K::downloads,
         .title = "pip cache",
         .consequence = "Packages may need to be downloaded or built again. Installed environments are not affected.",
         .processes = G(pythonProcesses),
         .expansion = E::none()},
        // 40
        {.id = "pipenv.cache",
         .path = "Library/Caches/pipenv",
         .tool = T::python,
         .kind = K::downloads,
         .title = "Pipenv cache",
         .consequence = "Packages are downloaded again on the next install.",
         .processes = G(pythonProcesses) + S({"pipenv"}),
         .expansion = E::none()},
        // 41
        {.id = "poetry.cache",
         .path = "Library/Caches/pypoetry/cache",
         .tool = T::python,
         .kind = K::downloads,
         .title = "Poetry cache",
         .consequence = "Packages are downloaded again on the next install.",
         .processes = G(pythonProcesses) + S({"poetry"}),
         .expansion = E::none()},
        // 42
        {.id = "poetry.artifacts",
         .path = "Library/Caches/pypoetry/artifacts",
         .tool = T::python,
         .kind = K::downloads,
         .title = "Poetry downloads",
         .consequence = "Package files are downloaded again on the next install.",
         .processes = G(pythonProcesses) + S({"poetry"}),
         .expansion = E::none()},
        // 43
        {.id = "poetry.virtualenvs",
         .path = "Library/Caches/pypoetry/virtualenvs",
         .tool = T::python,
         .kind = K::managed,
         .title = "Poetry environments",
         .consequence = "Each environment holds a project's installed packages.",
         .guidance = "Remove environments with poetry env remove in the project folder.",
         .expansion = E::none()},
        // 44
        {.id = "uv.cache",
         .path = "Library/Caches/uv",
         .tool = T::python,
         .kind = K::downloads,
         .title = "uv cache",
         .consequence = "Packages are downloaded again. Environments built from the cache keep working.",
         .processes = G(pythonProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 45
        {.id = "uv.cache-xdg",
         .path = ".cache/uv",
         .tool = T::python,
         .kind = K::downloads,
         .title = "uv cache",
         .consequence = "Packages are downloaded again. Environments built from the cache keep working.",
         .processes = G(pythonProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 46
        {.id = "pyenv.versions",
         .path = ".pyenv/versions",
         .tool = T::python,
         .kind = K::managed,
         .title = "Python versions (pyenv)",
         .consequence = "Installed Python versions and their environments.",
         .guidance = "Remove versions you no longer use with pyenv uninstall <version>.",
         .expansion = E::none()},
        // 47
        {.id = "cargo.registry-cache",
         .path = ".cargo/registry/cache",
         .tool = T::rust,
         .kind = K::downloads,
         .title = "Crate downloads",
         .consequence = "Crates are downloaded again. Offline builds stop working until then.",
         .processes = G(rustProcesses),
         .expansion = E::none()},
        // 48
        {.id = "cargo.registry-src",
         .path = ".cargo/registry/src",
         .tool = T::rust,
         .kind = K::rebuilds,
         .title = "Extracted crate sources",
         .consequence = "Cargo unpacks the sources again from its downloads.",
         .processes = G(rustProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 49
        {.id = "cargo.git-checkouts",
         .path = ".cargo/git/checkouts",
         .tool = T::rust,
         .kind = K::rebuilds,
         .title = "Git dependency checkouts",
         .consequence = "Cargo checks out Git dependencies again from its local copies.",
         .processes = G(rustProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 50
        {.id = "cargo.git-db",
         .path = ".cargo/git/db",
         .tool = T::rust,
         .kind = K::downloads,
         .title = "Git dependency downloads",
         .consequence = "Cargo clones Git dependencies again on the next build.",
         .processes = G(rustProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 51
        {.id = "rustup.toolchains",
         .path = ".rustup/toolchains",
         .tool = T::rust,
         .kind = K::managed,
         .title = "Rust toolchains",
         .consequence = "Installed Rust compilers and their components.",
         .guidance = "Remove toolchains you no longer use with rustup toolchain uninstall <name>.",
         .expansion = E::none()},
        // 52
        {.id = "go.build-cache",
         .path = "Library/Caches/go-build",
         .tool = T::go,
         .kind = K::rebuilds,
         .title = "Go build cache",
         .consequence = "Go recompiles packages and reruns tests that were cached.",
         .processes = G(goProcesses),
         .expansion = E::none()},
        // 53
        {.id = "go.modules",
         .path = "go/pkg/mod",
         .tool = T::go,
         .kind = K::managed,
         .title = "Go module downloads",
         .consequence = "Downloaded module sources. Offline builds need them; Go keeps them read-only.",
         .guidance = "Go can remove its whole module cache; modules download again on the next build.",
         .expansion = E::none(),
         .commandIDs = {"go.clean-modcache"}},
        // 54
        {.id = "gem.specs",
         .path = ".gem/specs",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "RubyGems index cache",
         .consequence = "RubyGems downloads the index again.",
         .processes = G(rubyProcesses),
         .expansion = E::none()},
        // 55
        {.id = "gem.specs-xdg",
         .path = ".local/share/gem/specs",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "RubyGems index cache",
         .consequence = "RubyGems downloads the index again.",
         .processes = G(rubyProcesses),
         .expansion = E::none()},
        // 56
        {.id = "bundler.cache",
         .path = ".bundle/cache",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "Bundler cache",
         .consequence = "Bundler downloads gems again on the next bundle install.",
         .processes = G(rubyProcesses),
         .expansion = E::none()},
        // 57
        {.id = "composer.cache",
         .path = "Library/Caches/composer",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "Composer cache",
         .consequence = "Composer downloads packages again on the next install.",
         .processes = S({"composer"}),
         .expansion = E::none()},
        // 58
        {.id = "composer.cache-legacy",
         .path = ".composer/cache",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "Composer cache",
         .consequence = "Composer downloads packages again on the next install.",
         .processes = S({"composer"}),
         .expansion = E::none()},
        // 59
        {.id = "nuget.packages",
         .path = ".nuget/packages",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "NuGet packages",
         .consequence = "dotnet restore downloads packages again.",
         .processes = S({"dotnet"}),
         .expansion = E::none()},
        // 60
        {.id = "nuget.http-cache",
         .path = ".local/share/NuGet/http-cache",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "NuGet download cache",
         .consequence = "NuGet downloads package information again.",
         .processes = S({"dotnet"}),
         .expansion = E::none()},
        // 61
        {.id = "nuget.v3-cache",
         .path = ".local/share/NuGet/v3-cache",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "NuGet download cache",
         .consequence = "NuGet downloads package information again.",
         .processes = S({"dotnet"}),
         .expansion = E::none()},
        // 62
        {.id = "deno.cache",
         .path = "Library/Caches/deno",
         .tool = T::packageManagers,
         .kind = K::downloads,
         .title = "Deno cache",
         .consequence = "Deno downloads and compiles modules again.",
         .processes = S({"deno"}),
         .expansion = E::none()},
        // 63
        {.id = "homebrew.downloads",
         .path = "Library/Caches/Homebrew/downloads",
         .tool = T::homebrew,
         .kind = K::downloads,
         .title = "Downloaded packages",
         .consequence = "Bottles and source archives are downloaded again if needed. Installed packages stay.",
         .processes = S({"brew", "ruby", "curl"}),
         .expansion = E::none(),
         .commandIDs = {"brew.cleanup"}},
        // 64
        {.id = "homebrew.api",
         .path = "Library/Caches/Homebrew/api",
         .tool = T::homebrew,
         .kind = K::downloads,
         .title = "Package index",
         .consequence = "Homebrew downloads its package index again on the next command.",
         .processes = S({"brew", "ruby", "curl"}),
         .expansion = E::none()},
        // 65
        {.id = "homebrew.bootsnap",
         .path = "Library/Caches/Homebrew/bootsnap",
         .tool = T::homebrew,
         .kind = K::rebuilds,
         .title = "Startup cache",
         .consequence = "Homebrew rebuilds this cache; the next command starts a little slower.",
         .processes = S({"ruby"}),
         .expansion = E::none()},
        // 66
        {.id = "homebrew.logs",
         .path = "Library/Logs/Homebrew",
         .tool = T::homebrew,
         .kind = K::logs,
         .title = "Install logs",
         .consequence = "Old build and install logs are no longer available.",
         .processes = S({"ruby"}),
         .expansion = E::none()},
        // 67
        {.id = "docker.desktop",
         .path = "Library/Containers/com.docker.docker/Data/vms/0/data",
         .tool = T::containers,
         .kind = K::managed,
         .title = "Docker Desktop disk",
         .consequence = "Holds every Docker image, container, volume and build cache. Volumes can contain databases "
                        "and other data.",
         .guidance = "Docker can remove stopped containers, unused networks, dangling images and build cache. Change "
                     "the disk limit in Docker Desktop › Settings › Resources.",
         .expansion = E::none(),
         .commandIDs = {"docker.prune", "docker.prune-all"}},
        // 68
        {.id = "orbstack.data",
         .path = "Library/Group Containers/HUCAB7H5Z3.dev.orbstack/data",
         .tool = T::containers,
         .kind = K::managed,
         .title = "OrbStack",
         .consequence = "Holds OrbStack machines, images, containers and volumes.",
         .guidance = "Manage machines and images in OrbStack. Docker's prune also works when OrbStack is the active "
                     "Docker engine.",
         .expansion = E::none(),
         .commandIDs = {"docker.prune"}},
        // 69
        {.id = "colima.data",
         .path = ".colima",
         .tool = T::containers,
         .kind = K::managed,
         .title = "Colima",
         .consequence = "Holds Colima virtual machines and their disks.",
         .guidance = "Manage machines with colima list and colima delete.",
         .expansion = E::none()},
        // 70
        {.id = "lima.data",
         .path = ".lima",
         .tool = T::containers,
         .kind = K::managed,
         .title = "Lima",
         .consequence = "Holds Lima virtual machines and their disks.",
         .guidance = "Manage machines with limactl list and limactl delete.",
         .expansion = E::none()},
        // 71
        {.id = "podman.data",
         .path = ".local/share/containers",
         .tool = T::containers,
         .kind = K::managed,
         .title = "Podman",
         .consequence = "Holds Podman machines, images and containers.",
         .guidance = "Manage machines with podman machine and remove unused data with podman system prune.",
         .expansion = E::none()},
        // 72
        {.id = "zed.cache",
         .path = "Library/Caches/Zed",
         .tool = T::editors,
         .kind = K::rebuilds,
         .title = "Zed cache",
         .consequence = "Zed rebuilds its caches.",
         .bundleIDs = S({"dev.zed.Zed"}),
         .expansion = E::none()},
        // 73
        {.id = "jetbrains.caches",
         .path = "Library/Caches/JetBrains",
         .tool = T::jetbrains,
         .kind = K::rebuilds,
         .title = "IDE caches and indexes",
         .consequence =
             "The IDE rebuilds caches and indexes, so the next project opening is slower. Local History is kept.",
         .processes = G(jetbrainsProcesses),
         .expansion = E::children()},
        // 74
        {.id = "jetbrains.logs",
         .path = "Library/Logs/JetBrains",
         .tool = T::jetbrains,
         .kind = K::logs,
         .title = "IDE logs",
         .consequence = "Old IDE logs are no longer available for troubleshooting.",
         .processes = G(jetbrainsProcesses),
         .expansion = E::children()},
        // 75
        {.id = "playwright.browsers",
         .path = "Library/Caches/ms-playwright",
         .tool = T::testBrowsers,
         .kind = K::downloads,
         .title = "Playwright browser",
         .consequence = "Playwright downloads browsers again with npx playwright install.",
         .restore = "Run npx playwright install.",
         .processes = G(nodeProcesses),
         .expansion = E::children(),
         .generatedOutput = true},
        // 76
        {.id = "puppeteer.browsers",
         .path = ".cache/puppeteer",
         .tool = T::testBrowsers,
         .kind = K::downloads,
         .title = "Puppeteer browser",
         .consequence = "Puppeteer downloads its browser again on the next install.",
         .processes = G(nodeProcesses),
         .expansion = E::children(),
         .generatedOutput = true},
        // 77
        {.id = "cypress.binaries",
         .path = "Library/Caches/Cypress",
         .tool = T::testBrowsers,
         .kind = K::downloads,
         .title = "Cypress version",
         .consequence = "Cypress downloads this version again when a project needs it.",
         .restore = "Run npx cypress install.",
         .processes = G(nodeProcesses) + S({"Cypress"}),
         .expansion = E::children(),
         .generatedOutput = true},
        // 78
        {.id = "electron.cache",
         .path = "Library/Caches/electron",
         .tool = T::testBrowsers,
         .kind = K::downloads,
         .title = "Electron downloads",
         .consequence = "Electron is downloaded again the next time a project installs it.",
         .processes = G(nodeProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 79
        {.id = "electron-builder.cache",
         .path = "Library/Caches/electron-builder",
         .tool = T::testBrowsers,
         .kind = K::downloads,
         .title = "electron-builder downloads",
         .consequence = "Packaging tools are downloaded again on the next build.",
         .processes = G(nodeProcesses),
         .expansion = E::none(),
         .generatedOutput = true},
        // 80
        {.id = "ollama.models",
         .path = ".ollama/models",
         .tool = T::aiTools,
         .kind = K::managed,
         .title = "Ollama models",
         .consequence = "Downloaded models share files, so removing a file directly can break several models.",
         .guidance = "Remove models you no longer use with ollama rm <model>.",
         .expansion = E::none()},
        // 81
        {.id = "huggingface.cache",
         .path = ".cache/huggingface",
         .tool = T::aiTools,
         .kind = K::managed,
         .title = "Hugging Face downloads",
         .consequence = "Model and dataset revisions can share files.",
         .guidance =
             "Review and remove revisions with hf cache delete (huggingface-cli delete-cache on older versions).",
         .expansion = E::none()},
        // 82
        {.id = "lmstudio.models",
         .path = ".lmstudio/models",
         .tool = T::aiTools,
         .kind = K::managed,
         .title = "LM Studio models",
         .consequence = "Downloaded models you chose in LM Studio.",
         .guidance = "Remove models in LM Studio's My Models.",
         .expansion = E::none()},
        // 83
        {.id = "codex.data",
         .path = ".codex",
         .tool = T::aiTools,
         .kind = K::managed,
         .title = "Codex data",
         .consequence = "Codex sessions, settings and worktrees, which can contain unsaved agent work.",
         .guidance = "Review worktrees in the Codex app before removing anything.",
         .expansion = E::none()},
    };
}
#pragma GCC diagnostic pop

// What differs from one editor to the next; everything else about their rules is the same and is
// written once in editorRules. The members are views of string literals, which live as long as the
// program, so the table can be a compile-time constant. A view of a temporary string must not be
// put here.
struct Editor {
    // Folder name under Library/Application Support, used in two forms: unchanged in the rule's
    // path, and lower-cased without spaces in its id. Its case and spaces must therefore match the
    // name on disk.
    std::string_view folder;
    // Start of the titles and of the cache consequence that the user reads. It can differ from the
    // folder name: the folder "Code" is shown as "VS Code".
    std::string_view title;
    // Becomes the only entry in the `bundleIDs` of the editor's six rules. Those rules set no
    // process names, so this is the one sign of the running application that they carry.
    std::string_view bundleID;
};

// Each entry here yields six rules, so five editors make the 30 generated ones, in this order. The
// size is written out and must grow with the list: a surplus initializer does not compile, but a
// size that is too large compiles and leaves empty entries, for which editorRules would produce
// paths such as "Library/Application Support//Cache". The rule counts given in the header change
// with this table too.
constexpr std::array<Editor, 5> editors = {{
    {"Code", "VS Code", "com.microsoft.VSCode"},
    {"Code - Insiders", "VS Code Insiders", "com.microsoft.VSCodeInsiders"},
    {"Cursor", "Cursor", "com.todesktop.230313mzl4w4u92"},
    {"Windsurf", "Windsurf", "com.exafunction.windsurf"},
    {"VSCodium", "VSCodium", "com.vscodium"},
}};

// One cache folder that the listed editors have in common, with the words that describe it. It is
// combined with each Editor, so it must not hold anything that applies to a single editor.
struct EditorCache {
    // Name of the subfolder inside the editor's own folder. The path uses it as it stands, while
    // the id uses it in lower case with dashes for spaces.
    std::string_view folder;
    // Placed after the editor's title and a space, hence the lower-case start: "Cursor" and "code
    // cache" become "Cursor code cache".
    std::string_view label;
};

// Every editor gets one rule for each of these four, all of kind `rebuilds`. The folders lie side
// by side and none contains another, so a selected cache folder belongs to one rule only. An entry
// added here adds five rules, one per editor. As with `editors`, the array size has to agree with
// the number of entries.
constexpr std::array<EditorCache, 4> editorCaches = {{
    {"Cache", "cache"},
    {"Code Cache", "code cache"},
    {"GPUCache", "GPU cache"},
    {"CachedData", "compiled code cache"},
}};

// Folder names are ASCII, so plain byte case mapping is the whole lower-casing.
std::string asciiLowercased(std::string_view text) {
    // Works on an owned copy, since a view gives no write access to its characters. An empty view
    // gives an empty string.
    std::string result(text);
    // Shifts each capital by the distance between the two alphabets: 'C' is 67, and 67 - 65 + 97 =
    // 99, which is 'c'. The arithmetic is done in int, hence the cast back to char. Digits, spaces
    // and dashes fall outside the range and stay as they are. The locale plays no part, so an id
    // comes out the same on every system.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Forms the editor's part of a rule id. Spaces are dropped and not replaced, because a folder name
// may already have a dash between them: "code - insiders" becomes "code-insiders", where dashes
// for the spaces would give "code---insiders".
std::string withoutSpaces(std::string_view text) {
    std::string result;
    // Only the space character is left out; a tab or another kind of blank would pass through into
    // the id. The other characters keep their order, so a name without spaces comes back
    // unchanged.
    for (char c : text)
        if (c != ' ') result.push_back(c);
    return result;
}

// Forms the cache's part of a rule id. Here a space is the only thing between two words, so it is
// replaced and not dropped: "code cache" becomes "code-cache", where withoutSpaces would give
// "codecache".
std::string dashesForSpaces(std::string_view text) {
    std::string result(text);
    // Replaces one character by one, so the length stays the same. Two spaces in a row would
    // become two dashes, which does not arise with the present cache names.
    for (char& c : result)
        if (c == ' ') c = '-';
    return result;
}

// Six rules per editor: its four caches, its extension downloads and its logs.
std::vector<DeveloperLocationRule> editorRules() {
    // Filled through the `rule` lambda below, which appends to it by reference. Rules therefore
    // end up in the order of the calls.
    std::vector<DeveloperLocationRule> rules;
    // Editors form the outer loop, so the six rules of one editor stand together: four caches,
    // then the extension downloads, then the logs.
    for (const Editor& editor : editors) {
        // The five folders give the keys "code", "code-insiders", "cursor", "windsurf" and
        // "vscodium". They have to differ from each other, because the key is the only part of a
        // generated id that names the editor. Changing either helper changes the ids of existing
        // rules.
        const std::string key = withoutSpaces(asciiLowercased(editor.folder));
        // Common start of the editor's six paths, relative to the home folder like the paths of
        // the fixed rules. The folder name goes in with its case and spaces, for example
        // "Library/Application Support/Code - Insiders/". The slash at the end lets the calls
        // below append a subfolder name directly.
        const std::string base = "Library/Application Support/" + std::string(editor.folder) + "/";
        // An owned string, because the titles and sentences below are put together with operator+,
        // which joins strings and literals but does not accept a string_view here.
        const std::string editorTitle(editor.title);
        // Builds and appends one rule from the five values that vary; the rest is the same for
        // each editor folder. The lambda refers to `editor` and `rules` by reference, which holds
        // because it is called only within the current pass of the loop and is not stored. Its
        // string parameters are taken by value so that the pieces joined at the call can be moved
        // into the rule without another copy.
        auto rule = [&](std::string id, std::string path, K kind, std::string title, std::string consequence) {
            // Fields not assigned below keep their defaults, among them `restore`, `guidance`,
            // `processes`, `generatedOutput` and `commandIDs`. A generated rule thus adds no name
            // to the set that requiredProcesses returns.
            DeveloperLocationRule r;
            r.id = std::move(id);
            r.path = std::move(path);
            // The same tool as the fixed Zed entry, so the generated rules and that one share a
            // tool value although they come from different tables.
            r.tool = T::editors;
            r.kind = kind;
            r.title = std::move(title);
            r.consequence = std::move(consequence);
            // Replaces the whole set with one identifier. The view is turned into a string because
            // the rule owns its names.
            r.bundleIDs = {std::string(editor.bundleID)};
            // The rule stands for the named folder itself. A subfolder of "Cache" is not found as
            // a location of its own, unlike the children of the JetBrains cache folder in the
            // fixed table.
            r.expansion = E::none();
            // `r` is not used after this point, so its strings and sets can be moved into the
            // vector.
            rules.push_back(std::move(r));
        };
        for (const EditorCache& cache : editorCaches) {
            // For the folder "Code - Insiders" and the cache "Code Cache" this gives the id
            // "editor.code-insiders.code-cache", the path "Library/Application Support/Code -
            // Insiders/Code Cache" and the title "VS Code Insiders code cache". Lower-casing does
            // not split joined words, so "GPUCache" ends up as "gpucache" in the id.
            rule("editor." + key + "." + dashesForSpaces(asciiLowercased(cache.folder)),
                 base + std::string(cache.folder), K::rebuilds, editorTitle + " " + std::string(cache.label),
                 editorTitle + " rebuilds this cache. Settings, extensions and open work are not affected.");
        }
        // The end of this id is a fixed word and not taken from the folder name, so it is
        // "editor.cursor.vsix" and not "editor.cursor.cachedextensionvsixs". The kind is
        // `downloads`, unlike the four caches, because the editor can't rebuild these installers
        // from local data.
        rule("editor." + key + ".vsix", base + "CachedExtensionVSIXs", K::downloads,
             editorTitle + " extension downloads",
             "Downloaded extension installers. Installed extensions are not affected.");
        // Kind `logs`, as with the other log folders in the catalogue: the content does not come
        // back once it is removed, and the consequence says so in place of promising a rebuild.
        rule("editor." + key + ".logs", base + "logs", K::logs, editorTitle + " logs",
             "Old session logs are no longer available for troubleshooting.");
    }
    // Five editors with 4 + 1 + 1 rules each make 30 entries.
    return rules;
}

}  // namespace

// Joins the two tables into one list, the fixed rules first. With first-match lookups this means
// that a fixed rule would win over a generated one for the same folder. Callers share one vector
// through a constant reference, so pointers to its elements stay valid until static objects are
// destroyed at exit.
const std::vector<DeveloperLocationRule>& locations() {
    // A function-local constant: built once, safely under concurrent first use.
    static const std::vector<DeveloperLocationRule> all = [] {
        // The list is put together in a lambda so that the static itself can be const. If an
        // allocation throws in here, the static counts as not initialised and the next call starts
        // again from the beginning.
        std::vector<DeveloperLocationRule> rules = fixedRules();
        // The range expression is a temporary vector that the loop keeps alive until it ends, and
        // no one else refers to it. Its rules can therefore be moved out one by one. The first of
        // them lands at index 83, right behind the fixed rules.
        for (DeveloperLocationRule& rule : editorRules()) rules.push_back(std::move(rule));
        return rules;
    }();
    // Handing out the reference costs no copy of the 113 rules. A caller that wants to change a
    // rule has to copy it first.
    return all;
}

}  // namespace sorvel::DeveloperCatalog
