// The widgets of the guide's frame and eight pages, kept so a refresh can set new values in place.
#pragma once

#include "SorvelApp/Onboarding/Logic/SorvelOnboardingModel.h"

#include <array>
#include <vector>

// Only pointers to these types are held, so forward declarations are enough. A source file that
// calls their methods has to include the matching component header.
class QWidget;

namespace sorvel {

class Box;
class PlainButton;
class SorvelActivityDot;
class SorvelButton;
class SorvelCheckBoxToggle;
class SorvelLinkButton;
class SorvelMascotView;
class SorvelOnboardingNote;
class SorvelOnboardingOneOf;
class SorvelOnboardingOption;
class SorvelOnboardingPermissionCard;
class SorvelOnboardingPlanList;
class SorvelPillButton;
class SorvelProgressBar;
class SymbolView;
class Text;

// Widgets that surround the pages and stay on screen from step to step. The view's build method
// sets the pointers, and refresh uses them without null tests, so build has to run first. Qt's
// parent tree owns the widgets, not this struct.
struct SorvelOnboardingChrome {
    Text* counter = nullptr;
    Text* counterName = nullptr;
    SorvelProgressBar* counterBar = nullptr;
    QWidget* counterBlock = nullptr;
    Text* eyebrow = nullptr;
    Text* title = nullptr;
    Text* subtitle = nullptr;
    SorvelMascotView* mascot = nullptr;
    std::vector<QWidget*> pages;  // in step order
    SorvelLinkButton* left = nullptr;
    SorvelButton* primary = nullptr;
    Text* hint = nullptr;
};

// Filled by buildOnboardingPages; the pointers do not own their widgets.
struct SorvelOnboardingPages {
    // The length also sets how many cases the builder reads from the list of goals; pains works
    // the same way.
    std::array<SorvelOnboardingOption*, 6> goals{};
    std::array<SorvelOnboardingOption*, 6> pains{};
    SorvelOnboardingPlanList* plan = nullptr;

    // The button encloses the card, and the radio symbol and pill sit inside it.
    struct ModeCard {
        PlainButton* button = nullptr;
        Box* card = nullptr;
        SymbolView* radio = nullptr;
        // Stays null on the quick scan card.
        QWidget* pill = nullptr;
    };
    std::array<ModeCard, 2> modes{};  // quick, full
    SorvelCheckBoxToggle* systemJunk = nullptr;

    SorvelOnboardingPermissionCard* accessCard = nullptr;
    SorvelOnboardingOneOf* accessChip = nullptr;
    QWidget* accessSteps = nullptr;
    SorvelOnboardingNote* accessNote = nullptr;
    Text* accessExplanation = nullptr;
    SorvelPillButton* reopen = nullptr;
    SorvelLinkButton* openAgain = nullptr;
    // Two looks for one action; both call the same view method.
    SorvelPillButton* accessTurnOnPrimary = nullptr;
    SorvelPillButton* accessTurnOnSecondary = nullptr;
    SorvelLinkButton* accessNotNow = nullptr;
    SorvelOnboardingOneOf* helperChip = nullptr;
    SorvelOnboardingNote* helperNote = nullptr;
    SorvelPillButton* helperTurnOnPrimary = nullptr;
    SorvelPillButton* helperTurnOnSecondary = nullptr;
    SorvelLinkButton* helperNotNow = nullptr;
    SorvelPillButton* helperOpenSettings = nullptr;

    SorvelActivityDot* dot = nullptr;
    Text* stageLabel = nullptr;
    Text* percent = nullptr;
    SorvelProgressBar* scanBar = nullptr;
    Text* statusLine = nullptr;
    QWidget* progressCard = nullptr;
    Text* modeDescription = nullptr;

    Box* chart = nullptr;
    // One line of the results chart, reused for changing findings.
    struct ChartRow {
        Box* row = nullptr;
        Text* title = nullptr;
        SorvelProgressBar* bar = nullptr;
        Text* size = nullptr;
    };
    // Gets its seven rows when the page is built.
    std::vector<ChartRow> chartRows;
    std::array<SorvelOnboardingNote*, 3> resultNotes{};
};

class SorvelOnboardingView;
struct SorvelOnboardingFooterFacts;
struct SorvelOnboardingScanFacts;

// The pages in step order, each built once.
std::vector<QWidget*> buildOnboardingPages(SorvelOnboardingView& view, SorvelOnboardingPages& pages);

}  // namespace sorvel
