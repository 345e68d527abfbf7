// The results page: the selection summary and the category cards.
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomeRemovedAppCards.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"

#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

namespace {

// One group of found locations as a card shows it: the result's figures, with how many of its ready ones the
// selection holds.
struct CandidateGroup {
    HomeCardGroup group = HomeCardGroup::temporary;
    // Tells a group the scan did not cover from one it covered and found empty; both have zero
    // members.
    bool checked = false;
    std::int64_t members = 0;
    std::int64_t bytes = 0;
    // The size of the figures' ready list, and the upper bound of chosen.
    std::int64_t ready = 0;
    std::int64_t chosen = 0;  // ready and selected
    // Above zero, this puts the changed-locations notice on the card.
    std::int64_t changed = 0;
};

// Copies the group's figures and counts its selected members. Without a result, or when the
// figures have no entry for the group, every count stays 0 but checked is kept, so a covered group
// can still say "Nothing found".
CandidateGroup group(const std::optional<JunkScanResult>& result, const HomeResultFigures& figures, bool checked,
                     HomeCardGroup which, const std::vector<char>& selected) {
    CandidateGroup found{.group = which, .checked = checked};
    if (!result) return found;
    const auto known = figures.groups.find(which);
    if (known == figures.groups.end()) return found;
    const HomeResultFigures::Group& members = known->second;
    found.members = members.members;
    found.bytes = members.bytes;
    found.ready = static_cast<std::int64_t>(members.ready.size());
    found.changed = members.changed;
    // The ready entries are indexes into the selection flags. An index past the end of the flags
    // counts as not selected, so an empty or shorter vector is never read out of bounds. With
    // ready {0, 3, 5} and four flags of which 0 and 3 are set, chosen is 2 of 3.
    for (const std::size_t i : members.ready)
        if (i < selected.size() && selected[i]) ++found.chosen;
    return found;
}

void setCategorySizeLine(HomeCategoryCard& card, const CandidateGroup& group) {
    // Returns before any figure is written, so a group that was not scanned does not read as one
    // holding zero bytes.
    if (!group.checked) {
        card.size = "Not checked";
        return;
    }
    card.size = homeBytes(group.bytes);
    card.sizeDetail = countedNoun(group.members, "location", "locations");
    if (group.changed > 0) card.notice = std::string(changedLocationText);
}

// Tells three cases apart: a tool that found something, a tool that ran and found nothing ("None
// found"), and a tool with no summary yet ("Not checked yet"). The caller passes both noun forms
// because "extra copy" has no plural that could be made by adding a letter.
void setToolSizeLine(HomeCategoryCard& card, const std::optional<HomeToolSummary>& summary, const std::string& one,
                     const std::string& several) {
    if (summary && summary->count > 0) {
        card.size = homeBytes(summary->bytes);
        card.sizeDetail = groupedNumber(summary->count) + " " + (summary->count == 1 ? one : several);
    } else {
        card.size = summary ? "None found" : "Not checked yet";
        // The size slot now holds words, so the card must not treat it as an amount.
        card.sizeIsFigure = false;
    }
}

// With a summary the footer names the scope that tool looked at and the button takes the given
// title. Without one both come from the fallback. The section is the navigation target in either
// case.
void setToolFooter(HomeCategoryCard& card, const std::optional<HomeToolSummary>& summary, HomeFixedFooter fallback,
                   std::string title, std::string section) {
    card.footerText = summary ? "In " + summary->scope + " · chosen in its own tool" : std::string(fallback.text);
    card.footerElidesInMiddle = true;
    card.button = HomeButton{summary ? std::move(title) : std::string(fallback.link),
                             HomeCommand::navigate,
                             false,
                             true,
                             true,
                             std::move(section)};
}

// Shared by the note for the present selection and by the note that only reserves room, so both
// have the same wording. The two nouns are chosen separately: 3 locations of 1 app give "(3
// locations) from 1 removed app".
std::string leftoversNoteText(std::int64_t bytes, std::int64_t count, std::int64_t apps) {
    return "Includes " + homeBytes(bytes) + " of leftovers (" + groupedNumber(count) +
           (count == 1 ? " location" : " locations") + ") from " + groupedNumber(apps) + " removed " +
           (apps == 1 ? "app" : "apps") + ". If an app you still use relies on them, it may lose its settings.";
}

// Shared by macWideNote and macWideNoteRoom for the same reason as the leftovers text: the
// reserved room fits only while both are worded alike.
std::string macWideNoteText(std::int64_t bytes, std::int64_t count) {
    return "Includes " + homeBytes(bytes) + " of Mac-wide caches, logs and leftovers (" + groupedNumber(count) +
           (count == 1 ? " item" : " items") +
           ") in /Library, deleted by Sorvel's administrator helper. Apple's own caches, logs and settings are never "
           "included.";
}

}  // namespace

// Leftover bytes are added from the extras, so the presenter's total must not hold them already or
// they would count twice. Leftovers that have not been measured add 0 here although selectedCount
// counts them, so the size can be lower than what the cleanup takes.
std::int64_t HomeCardsText::selectedBytes() const {
    const HomeCleanupExtras& extras = facts_.extras;
    return SaturatingMath::addBytes(
        SaturatingMath::addBytes(presenter_.quitTotalOutsideLeftovers().bytes, extras.leftoverBytes),
        extras.macWideBytes);
}

// Must draw on the same three sources as selectedBytes, since the clean button shows that size and
// its hint shows this count.
std::int64_t HomeCardsText::selectedCount() const {
    return presenter_.quitTotalOutsideLeftovers().count + facts_.extras.leftoverCount + facts_.extras.macWideCount;
}

std::string HomeCardsText::selectionCountLine() const {
    const std::int64_t count = selectedCount();
    // Grouped as the scan's "files checked" beside it is.
    return sharedNumberFormatter().stringOrPlainDigits(count) +
           (count == 1 ? " location selected" : " locations selected");
}

// Speaks only of leftovers already chosen. With none chosen it gives nothing, and
// leftoversNoteRoom may answer instead.
std::optional<std::string> HomeCardsText::leftoversNote() const {
    if (!facts_.leftovers || facts_.leftovers->items.empty()) return std::nullopt;
    const auto& items = facts_.leftovers->items;
    // The set counts each bundle ID once: five locations that belong to two apps are reported as 5
    // locations from 2 apps.
    std::set<std::string> apps;
    for (const auto& item : items) apps.insert(item.bundleID);
    return leftoversNoteText(facts_.leftovers->itemsBytes, static_cast<std::int64_t>(items.size()),
                             static_cast<std::int64_t>(apps.size()));
}

// Works as leftoversNote does, but takes its size from the cleanup total the facts carry and names
// no apps.
std::optional<std::string> HomeCardsText::macWideNote() const {
    if (!facts_.macWide || facts_.macWide->cleanupItems.empty()) return std::nullopt;
    return macWideNoteText(facts_.macWide->cleanupBytes,
                           static_cast<std::int64_t>(facts_.macWide->cleanupItems.size()));
}

// Needs an empty selection where leftoversNote needs a filled one, so at most one of the two has a
// value. The figures are those of all ready leftovers, which is what the tick would select.
std::optional<std::string> HomeCardsText::leftoversNoteRoom() const {
    if (!facts_.leftovers || !facts_.leftovers->items.empty()) return std::nullopt;
    const HomeLeftoverFacts& facts = *facts_.leftovers;
    // Where the card shows its check box.
    if (!facts.checked || facts.loading || facts.measuring || facts.appCount == 0 || facts.readyPaths.empty())
        return std::nullopt;
    // The ready facts bring their own app count, so no bundle IDs are gathered here.
    return leftoversNoteText(facts.readyBytes, static_cast<std::int64_t>(facts.readyPaths.size()), facts.readyAppCount);
}

// The Mac-wide counterpart of leftoversNoteRoom. It also requires the administrator helper to be
// on, as these items are deleted through it.
std::optional<std::string> HomeCardsText::macWideNoteRoom() const {
    if (!facts_.macWide || !facts_.macWide->cleanupItems.empty()) return std::nullopt;
    const HomeMacWideFacts& facts = *facts_.macWide;
    // Where the card shows its check box.
    if (facts.status.kind != SorvelAdminHelper::Status::Kind::on || !facts.checked || facts.busy ||
        facts.readyPaths.empty())
        return std::nullopt;
    return macWideNoteText(facts.readyBytes, static_cast<std::int64_t>(facts.readyPaths.size()));
}

std::string HomeCardsText::limitedCoverageLine() const {
    return groupedCount(presenter_.limitedCoverageCount(), "location", "locations") + " incomplete or unavailable";
}

// Walks the candidates afresh and returns paths instead of the indexes the card counts with. Its
// tests for group and readiness must agree with the figures' ready list, or ticking a card would
// select another number of files than its label says. A path that occurs twice is returned once.
std::set<std::string> HomeCardsText::readyPaths(HomeCardGroup group) const {
    std::set<std::string> ready;
    if (!facts_.result) return ready;
    for (const auto& candidate : facts_.result->candidates)
        if (HomeResultFigures::inGroup(candidate, group) && HomeResultFigures::isReady(candidate))
            ready.insert(candidate.url.path);
    return ready;
}

// The order of the push_back calls is the order of the cards. There are six, or seven when the
// Mac-wide card is enabled. Temporary files, app data and developer storage read the Home scan
// result; large files and duplicates read their own tools' summaries.
std::vector<HomeCategoryCard> HomeCardsText::categoryCards() const {
    const auto& result = facts_.result;
    const bool working = presenter_.isWorking();
    const std::vector<char>& selected = presenter_.selectedFlags();
    const auto scanned = [&](JunkCategory category) {
        return result && result->scannedCategories.count(category) != 0;
    };
    // One scanned category other than developer is enough to call this card checked. A scan of
    // developer storage alone leaves it "Not checked".
    const bool temporaryChecked =
        result && std::any_of(result->scannedCategories.begin(), result->scannedCategories.end(),
                              [](JunkCategory category) { return category != JunkCategory::developer; });

    // Fills the lower part of the three cards that depend on the scan result. Ready files give a
    // check box and no footer text; otherwise the text says why there is nothing to tick. The
    // button is set in every case.
    const auto selectionFooter = [&](HomeCategoryCard& card, const CandidateGroup& found, std::string notChecked,
                                     std::string title, HomeCommand command) {
        if (found.ready > 0) {
            // The box is ticked only when every ready file is chosen. With 3 of 5 chosen the label
            // reads "3 ready selected" and the box stays clear; at 5 of 5 it is ticked. The test
            // for ready files above keeps 0 of 0 from counting as complete. A result that needs a
            // rescan can still be seen but not ticked.
            card.checkBox = HomeCardCheckBox{
                .label = found.chosen > 0
                             ? sharedNumberFormatter().stringOrPlainDigits(found.chosen) + " ready selected"
                             : "Select ready files",
                .checked = found.chosen == found.ready,
                .enabled = !working && !facts_.needsRescan,
                .group = found.group,
            };
        } else if (found.checked) {
            // Locations that were found but are not ready lead to "Review first", so the card does
            // not claim that the scan found nothing.
            card.footerText = found.members == 0 ? "Nothing found" : "Review first";
        } else {
            card.footerText = std::move(notChecked);
        }
        // Disabled while the presenter is working, unlike the tool cards' buttons, which only
        // navigate and stay enabled.
        card.button = HomeButton{std::move(title), command, false, !working, true};
    };

    std::vector<HomeCategoryCard> cards;

    HomeCategoryCard temporary{.symbol = "sparkles", .title = "Temporary files"};
    const auto temporaryGroup =
        group(result, presenter_.resultFigures(), temporaryChecked, HomeCardGroup::temporary, selected);
    setCategorySizeLine(temporary, temporaryGroup);
    temporary.description = "Caches and logs apps rebuild. Review what each location belongs to.";
    selectionFooter(temporary, temporaryGroup, "Not included in this scan", "Review",
                    HomeCommand::reviewTemporaryFiles);
    cards.push_back(temporary);
    // Sits directly after temporary files. Both the facts and their enabled flag are needed.
    if (facts_.macWide && facts_.macWide->enabled) cards.push_back(HomeRemovedAppCards(presenter_).macWideCard());

    // Without the leftovers controller they are reviewed in Apps.
    HomeCategoryCard leftovers{.symbol = "shippingbox", .title = "Leftovers from removed apps"};
    leftovers.size = "Review separately";
    leftovers.sizeIsFigure = false;
    leftovers.description = "Settings and data from removed apps. Choose what you no longer need.";
    leftovers.footerText = "Not part of this scan";
    leftovers.button = HomeButton{"Open", HomeCommand::navigate, false, true, true, "applications"};
    // The plain card built above is used only when there are no leftover facts. Facts with an
    // empty list still get the full card.
    cards.push_back(facts_.leftovers ? HomeRemovedAppCards(presenter_).leftoversCard() : leftovers);

    HomeCategoryCard large{.symbol = "doc.text.magnifyingglass", .title = "Large & old files"};
    // Independent of the Home scan result, so this card can show figures before any Home scan has
    // run.
    setToolSizeLine(large, facts_.largeFiles, "file", "files");
    large.description =
        "Big files that haven’t changed in months. You decide file by file; age alone does not mean unused.";
    setToolFooter(large, facts_.largeFiles, largeFilesFallbackFooter, "Pick files", "explore");
    cards.push_back(large);

    HomeCategoryCard duplicates{.symbol = "doc.on.doc", .title = "Duplicate files"};
    setToolSizeLine(duplicates, facts_.duplicates, "extra copy", "extra copies");
    duplicates.description = "Exact copies of the same file. At least one copy always stays.";
    setToolFooter(duplicates, facts_.duplicates, duplicatesFallbackFooter, "Review", "duplicates");
    cards.push_back(duplicates);

    HomeCategoryCard appData{.symbol = "externaldrive", .title = "App data to manage"};
    // Only a deep scan counts as having checked app data. After a quick scan the card says "Not
    // checked" with "Requires Full scan" beneath, even though a result exists.
    const auto appDataGroup = group(result, presenter_.resultFigures(), result && result->mode == JunkScanMode::deep,
                                    HomeCardGroup::appData, selected);
    setCategorySizeLine(appData, appDataGroup);
    appData.description = "Backups, models and offline data. Managed in the app that owns it.";
    selectionFooter(appData, appDataGroup, "Requires Full scan", "See how", HomeCommand::showAppStorage);
    cards.push_back(appData);

    HomeCategoryCard developer{.symbol = "chevron.left.forwardslash.chevron.right", .title = "Developer storage"};
    // Looks for this one category, so a scan limited to other categories leaves the card "Not
    // checked".
    const auto developerGroup =
        group(result, presenter_.resultFigures(), scanned(JunkCategory::developer), HomeCardGroup::developer, selected);
    setCategorySizeLine(developer, developerGroup);
    developer.description = "Build output and package caches. Close the owning tools before cleaning.";
    selectionFooter(developer, developerGroup, "Not included in this scan", "Review",
                    HomeCommand::reviewDeveloperStorage);
    cards.push_back(developer);
    return cards;
}

}  // namespace sorvel
