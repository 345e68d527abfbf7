// The Home hero: the result card (what the last scan did, the action bar, the progress and notes of the current
// state) with the mascot beside it when the screen is wide enough.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class SorvelMascotView;

class HomeHeroCard : public Box {
    Q_OBJECT

public:
    // Narrower than this, the hero leaves the mascot out.
    static constexpr double wideWidth = 640;

    // What the card is made of; an equal key draws the same card.
    struct Key {
        std::string eyebrow = {}, title = {}, subtitle = {};
        std::vector<HomeButton> actionBar = {};
        bool stoppedNote = false, reviewEnabled = false;
        std::optional<std::string> history = {};
        // A running scan's strip
        bool scanning = false, scanDot = false, entriesVisible = false;
        double stageFraction = 0;
        std::string entries = {}, stripLabel = {}, progress = {}, stripValue = {}, waiting = {}, elapsed = {};
        // A running cleanup
        bool cleaning = false, cleanupDot = false, canCancel = false;
        std::string cleanupStatus = {}, details = {};
        std::optional<double> cleanupFraction = {};
        bool hasResult = false;
        std::vector<HomeNotice> resultNotices = {}, closingNotices = {};
        bool wide = false;
        SorvelMascotPose pose = {};

        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const HomePresenter& presenter, bool wide, double now);

    HomeHeroCard(const HomePresenter& presenter, const HomeActions& actions, bool wide, double now,
                 QWidget* parent = nullptr);

    bool showsMascot() const { return showsMascot_; }
    // Whether the screen is in view moves only the mascot: the card stays as it is.
    void setMotion(const HomePresenter& presenter);

private:
    bool showsMascot_ = false;
    SorvelMascotView* mascot_ = nullptr;
};

}  // namespace sorvel
