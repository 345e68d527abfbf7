// The two cards of what lies outside the Home scan's locations: leftovers of removed apps in the user's Library,
// and the Mac-wide junk under the system library that only the administrator helper removes.
#include "SorvelApp/Home/Logic/Common/HomeRemovedAppCards.h"

#include "platform/SharedFormatters.h"

namespace sorvel {

namespace {

// The singular is used for exactly 1, so 0 gives "0 items".
std::string cardCount(std::int64_t count, const std::string& one, const std::string& several) {
    return groupedNumber(count) + " " + (count == 1 ? one : several);
}

}  // namespace

// Absent facts are read as default ones, so the card can be drawn before a check has reported. The
// figure, the check box and the border all hang on `settled` or `found`, which keeps them from
// mixing with a list still being built.
HomeCategoryCard HomeRemovedAppCards::leftoversCard() const {
    const HomeLeftoverFacts facts = facts_.leftovers.value_or(HomeLeftoverFacts{});
    const bool working = presenter_.isWorking();
    // A finished check is not enough: while the list loads or its sizes are measured, the card
    // shows "Checking…" instead of a total that would still change.
    const bool settled = facts.checked && !facts.loading && !facts.measuring;
    const bool found = settled && facts.appCount > 0;
    HomeCategoryCard card{.symbol = "shippingbox", .title = "Leftovers from removed apps"};
    if (settled) {
        card.size = homeBytes(facts.visibleBytes);
        card.sizeDetail = cardCount(facts.appCount, "removed app", "removed apps");
    } else {
        card.size = "Checking…";
        card.sizeIsFigure = false;
    }
    card.description = "Settings and data from apps you deleted. Sorvel found no app that still uses them.";
    if (facts.coveredCount == 1) {
        card.description += " 1 more folder is counted under Temporary files or App data.";
    } else if (facts.coveredCount > 1) {
        card.description +=
            " " + std::to_string(facts.coveredCount) + " more folders are counted under Temporary files or App data.";
    }
    if (found && !facts.readyPaths.empty()) {
        // Counts the chosen items that are also ready. The box is checked only when that reaches
        // the number of ready paths: 2 chosen of 3 ready leaves it unchecked, though the label
        // shows the chosen bytes. A click acts on the ready paths, not on everything listed.
        std::size_t chosen = 0;
        for (const auto& item : facts.items) chosen += facts.readyPaths.count(item.url.path);
        card.checkBox = HomeCardCheckBox{
            .label = facts.items.empty() ? "Select all " + groupedNumber(facts.appCount)
                                         : homeBytes(facts.itemsBytes) + " selected",
            .checked = chosen == facts.readyPaths.size(),
            .enabled = !working && !facts_.needsRescan,
            .paths = facts.readyPaths,
            .target = HomeSelectionTarget::leftovers,
            .accessibilityLabel =
                "Select all leftovers from " + cardCount(facts.appCount, "removed app", "removed apps"),
        };
    } else if (!settled) {
        card.footerText = "Listing removed apps’ data";
    } else {
        // "Review first" is for leftovers that were found but none of them ready, so there is
        // nothing a check box could select.
        card.footerText = facts.appCount != 0 ? "Review first" : "Nothing found";
    }
    // Not primary, drawn as a link, and disabled while Home is working.
    card.button = HomeButton{"Review", HomeCommand::reviewLeftovers, false, !working, true};
    card.coralBorder = found;
    return card;
}

// The size follows the check, the description follows the helper's status, and the footer needs
// both. Items can therefore be listed and sized before the helper is on, but the check box appears
// only once it can remove them.
HomeCategoryCard HomeRemovedAppCards::macWideCard() const {
    using Kind = SorvelAdminHelper::Status::Kind;
    const HomeMacWideFacts facts = facts_.macWide.value_or(HomeMacWideFacts{});
    const bool working = presenter_.isWorking();
    const bool helperOn = facts.status.kind == Kind::on;
    HomeCategoryCard card{.symbol = "internaldrive", .title = "Mac-wide caches & leftovers"};
    // A check in progress hides the figures of an earlier one: `busy` wins over `checked`.
    if (facts.checked && !facts.busy) {
        card.size = homeBytes(facts.itemsBytes);
        card.sizeDetail = cardCount(static_cast<std::int64_t>(facts.items.size()), "item", "items");
    } else if (facts.busy) {
        card.size = "Checking…";
        card.sizeIsFigure = false;
    } else {
        card.size = "Not checked";
    }
    // A message from the facts takes the place of the text for the helper's status.
    if (facts.message) {
        card.description = *facts.message;
    } else {
        switch (facts.status.kind) {
        case Kind::off:
            card.description = "Third-party caches, logs and leftovers in /Library. Sorvel's administrator helper "
                               "removes them; set it up once.";
            break;
        case Kind::awaitingApproval:
            card.description = "Turn on Sorvel in System Settings → General → Login Items & Extensions, under Allow "
                               "in the Background.";
            break;
        case Kind::on:
            card.description = "Third-party caches, logs and crash reports, and leftovers in /Library. Apple's own "
                               "caches, logs and settings are never included.";
            break;
        case Kind::unavailable: card.description = facts.status.reason; break;
        }
    }
    if (helperOn && facts.checked && !facts.busy && !facts.readyPaths.empty()) {
        std::size_t chosen = 0;
        // The same count as for leftovers, but matched by the item's id. `cleanupItems` is what
        // the label sums, while `items` above is the whole list.
        for (const auto& item : facts.cleanupItems) chosen += facts.readyPaths.count(item.id());
        card.checkBox = HomeCardCheckBox{
            .label = facts.cleanupItems.empty() ? "Select all" : homeBytes(facts.cleanupBytes) + " selected",
            .checked = chosen == facts.readyPaths.size(),
            .enabled = !working && !facts_.needsRescan,
            .paths = facts.readyPaths,
            .target = HomeSelectionTarget::systemJunk,
            .accessibilityLabel = "Select all Mac-wide caches, logs and leftovers",
        };
    } else if (!helperOn && facts.checked && !facts.items.empty() && facts.status.kind != Kind::unavailable) {
        // Items exist but the helper is not on, so the footer offers the step that is missing.
        // Opening the settings stays possible at any time; setting up the helper waits until Home
        // is no longer working.
        card.footerButton = facts.status.kind == Kind::awaitingApproval
                                ? HomeButton{"Open System Settings", HomeCommand::openApprovalSettings, true, true}
                                : HomeButton{"Set up helper", HomeCommand::setUpAdminHelper, true, !working};
    } else if (!helperOn && facts.checked && !facts.items.empty()) {
        // Only the unavailable status gets here, as the branch before took the others; no button
        // is offered because no step here would turn the helper on.
        card.footerText = "Can't be removed from this copy";
    } else if (facts.busy || !facts.checked) {
        card.footerText = "Checking /Library";
    } else {
        // Items at this point mean the helper is on but none of them is ready.
        card.footerText = facts.items.empty() ? "Nothing found" : "Review first";
    }
    // Depends on the list alone, so the items can be looked at whatever the helper's status.
    card.button = HomeButton{"Review", HomeCommand::reviewSystemJunk, false, !facts.items.empty(), true};
    return card;
}

}  // namespace sorvel
