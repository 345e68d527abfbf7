/*
 * Turns the guide's answers into text for storage, back into enum values, and into the rows of the
 * plan. Stored names come from the rawValue functions and are matched against the same functions
 * when read, so the two directions cannot drift apart. Pains are kept as one comma-separated
 * string, which toggledPains parses, changes and writes again. The plan looks up a row for each
 * answer and merges rows by their feature text.
 */
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingModel.h"

#include <algorithm>

namespace sorvel {

// The number is an index into allCases, so that array must keep the enum's order for this to
// reverse rawValue: 5 gives permissions, while -1 and 8 give nothing. The size is cast to int so
// that a negative number is compared as negative.
std::optional<SorvelOnboardingStep> onboardingStep(int raw) {
    if (raw < 0 || raw >= static_cast<int>(SorvelOnboardingSteps::allCases.size())) return std::nullopt;
    return SorvelOnboardingSteps::allCases[static_cast<std::size_t>(raw)];
}

std::string_view progressName(SorvelOnboardingStep step) {
    switch (step) {
    case SorvelOnboardingStep::welcome: return "Welcome";
    case SorvelOnboardingStep::goal: return "Your goal";
    case SorvelOnboardingStep::pains: return "What bugs you";
    case SorvelOnboardingStep::plan: return "Your plan";
    case SorvelOnboardingStep::preferences: return "Your scan";
    case SorvelOnboardingStep::permissions: return "Permissions";
    case SorvelOnboardingStep::scanning: return "Scanning";
    case SorvelOnboardingStep::results: return "Your results";
    }
    // The switch has no default, which lets a compiler warn when a new step lacks a name; this
    // line serves only values outside the enum.
    return "Welcome";
}

// These names are what chooseGoal saves. Renaming one makes answers already stored under it read
// as no goal.
std::string_view rawValue(SorvelOnboardingGoal goal) {
    switch (goal) {
    case SorvelOnboardingGoal::freeSpaceFast: return "free_space_fast";
    case SorvelOnboardingGoal::stopFullWarnings: return "stop_full_warnings";
    case SorvelOnboardingGoal::developerClutter: return "developer_clutter";
    case SorvelOnboardingGoal::unusedApps: return "unused_apps";
    case SorvelOnboardingGoal::bigAndDuplicateFiles: return "big_and_duplicate_files";
    case SorvelOnboardingGoal::stayTidy: return "stay_tidy";
    }
    return "free_space_fast";
}

// Saved like the goal names, with one more rule: a name must not contain a comma, because
// storedPains joins them with commas and parsePains splits there.
std::string_view rawValue(SorvelOnboardingPain pain) {
    switch (pain) {
    case SorvelOnboardingPain::unsureWhatsSafe: return "unsure_whats_safe";
    case SorvelOnboardingPain::appLeftovers: return "app_leftovers";
    case SorvelOnboardingPain::cachesAndLogs: return "caches_and_logs";
    case SorvelOnboardingPain::developerTools: return "developer_tools";
    case SorvelOnboardingPain::duplicates: return "duplicates";
    case SorvelOnboardingPain::bigFiles: return "big_files";
    }
    return "unsure_whats_safe";
}

// Searches allCases, so a goal left out of that array could be saved but not read back.
std::optional<SorvelOnboardingGoal> onboardingGoal(std::string_view stored) {
    for (auto goal : SorvelOnboardingGoals::allCases)
        if (rawValue(goal) == stored) return goal;
    return std::nullopt;
}

// Decides whether the first visit to the preferences step switches Home to the deep scan mode; the
// other four goals leave the mode alone.
bool suggestsFullScan(SorvelOnboardingGoal goal) {
    return goal == SorvelOnboardingGoal::freeSpaceFast || goal == SorvelOnboardingGoal::stopFullWarnings;
}

namespace {
// Shared by the developer goal and the developer pain, because onboardingPlan merges rows only
// when their feature texts are equal. As strings built during static initialisation, they must not
// be used from another file's static initialiser.
const std::string developerFeature = "Developer storage";
const std::string developerDetail = "Measures Xcode data, simulators, package caches and build folders such as "
                                    "node_modules, and says how each comes back.";
}  // namespace

// Fields follow the struct's order: need, feature, detail, symbol. The feature also serves as the
// row's id, so two different rows of one plan must not share it by accident.
SorvelOnboardingPlanRow planRow(SorvelOnboardingGoal goal) {
    switch (goal) {
    case SorvelOnboardingGoal::freeSpaceFast:
        return {"Free up space fast", "Home scan and Clean",
                "One scan finds caches, logs and build files you may no longer need. Review the total, then clean "
                "it in one step.",
                "bolt"};
    case SorvelOnboardingGoal::stopFullWarnings:
        return {"Stop \u201Cdisk almost full\u201D warnings", "Home, with a Full scan",
                "A Full scan also checks shared caches and lists larger app data, so you can see what fills your "
                "disk before you choose.",
                "gauge.with.dots.needle.67percent"};
    case SorvelOnboardingGoal::developerClutter:
        return {"Clear developer clutter", developerFeature, developerDetail, "hammer"};
    case SorvelOnboardingGoal::unusedApps:
        return {"Remove apps I don\u2019t use", "Apps",
                "Lists your apps with their sizes and removes an app together with its files, after you review it.",
                "square.grid.2x2"};
    case SorvelOnboardingGoal::bigAndDuplicateFiles:
        return {"Find big and duplicate files", "Files and Duplicates",
                "Files shows your largest and oldest files. Duplicates compares contents and always keeps one copy.",
                "doc.on.doc"};
    case SorvelOnboardingGoal::stayTidy:
        return {"Just keep my Mac tidy", "Home and weekly reminders",
                "Scan whenever you like. Optional weekly reminders in Settings only open Sorvel; they never scan or "
                "clean on their own.",
                "sparkles"};
    }
    return {};
}

// Only the developer row shares its feature with a goal's row. "Duplicates" differs from the
// goal's "Files and Duplicates", so those two stay separate rows.
SorvelOnboardingPlanRow planRow(SorvelOnboardingPain pain) {
    switch (pain) {
    case SorvelOnboardingPain::unsureWhatsSafe:
        return {"Not sure what\u2019s safe to delete", "Safety rules on every item",
                "Sorvel checks every item against its safety rules, explains what it is, and asks before deleting "
                "anything.",
                "checkmark.shield"};
    case SorvelOnboardingPain::appLeftovers:
        return {"Leftovers after deleting apps", "Apps \u203A Leftovers from removed apps",
                "Finds settings and data that deleted apps left behind. The administrator helper also removes apps "
                "installed with administrator rights.",
                "shippingbox"};
    case SorvelOnboardingPain::cachesAndLogs:
        return {"Caches and logs piling up", "Home cleanup",
                "Clears app caches, logs and reports you select. With the administrator helper, it also covers "
                "system caches and logs.",
                "tray.full"};
    case SorvelOnboardingPain::developerTools:
        return {"Developer tools eating space", developerFeature, developerDetail, "hammer"};
    case SorvelOnboardingPain::duplicates:
        return {"Duplicate downloads and photos", "Duplicates",
                "Compares file contents, not just names, and always keeps one copy.", "photo.on.rectangle"};
    case SorvelOnboardingPain::bigFiles:
        return {"Big files I forgot about", "Files \u203A Large & old",
                "Shows your biggest and oldest files in a folder, so you decide what goes.", "doc.badge.clock"};
    }
    return {};
}

// With no goal and no pains the plan is empty. The developer goal with all six pains gives six
// rows, not seven, because the two developer rows become one.
std::vector<SorvelOnboardingPlanRow> onboardingPlan(std::optional<SorvelOnboardingGoal> goal,
                                                    const std::set<SorvelOnboardingPain>& pains) {
    std::vector<SorvelOnboardingPlanRow> rows;
    if (goal) rows.push_back(planRow(*goal));
    for (auto pain : SorvelOnboardingPains::allCases) {
        if (!pains.contains(pain)) continue;
        auto row = planRow(pain);
        auto same = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.feature == row.feature; });
        // Only the need grows; detail and symbol stay those of the first row. The developer goal
        // and pain together read "Clear developer clutter · Developer tools eating space".
        if (same != rows.end())
            same->need += " \u00B7 " + row.need;
        else
            rows.push_back(std::move(row));
    }
    return rows;
}

namespace SorvelOnboardingStored {

// Unknown names and empty pieces are dropped, and repeats collapse in the set. Spaces are not
// trimmed, so a name with a space beside its comma is not recognised.
std::set<SorvelOnboardingPain> parsePains(std::string_view stored) {
    std::set<SorvelOnboardingPain> pains;
    std::size_t start = 0;
    // In "duplicates,big_files" the comma is at 10, so the second piece starts at 11. After a
    // trailing comma start equals the size, which substr still accepts and returns as an empty
    // piece.
    while (start <= stored.size()) {
        auto comma = stored.find(',', start);
        auto piece = stored.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        for (auto pain : SorvelOnboardingPains::allCases)
            if (!piece.empty() && rawValue(pain) == piece) pains.insert(pain);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return pains;
}

// Writes in allCases order, so the same choices give the same text whatever order they were made
// in.
std::string storedPains(const std::set<SorvelOnboardingPain>& pains) {
    std::string text;
    for (auto pain : SorvelOnboardingPains::allCases) {
        if (!pains.contains(pain)) continue;
        if (!text.empty()) text += ',';
        text += rawValue(pain);
    }
    return text;
}

std::string toggledPains(std::string_view stored, SorvelOnboardingPain pain) {
    auto pains = parsePains(stored);
    // erase returns how many elements it removed, so 0 means the pain was not chosen and is added.
    // From "duplicates,big_files", toggling bigFiles leaves "duplicates", and toggling
    // appLeftovers gives "app_leftovers,duplicates,big_files".
    if (!pains.erase(pain)) pains.insert(pain);
    return storedPains(pains);
}

}  // namespace SorvelOnboardingStored

}  // namespace sorvel
