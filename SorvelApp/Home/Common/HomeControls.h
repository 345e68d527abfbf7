// The Home screen's shared widget pieces: its buttons and notices, drawn from what the presenter answers, and
// the callbacks through which they reach the screen.
#pragma once

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace sorvel {

// What the Home widgets ask of their screen.
struct HomeActions {
    std::function<void(const HomeButton& button)> perform;
    // Adds (on) or removes the paths from the selection to clean.
    std::function<void(const std::set<std::string>& paths, bool on)> select;
    // Ticks (on) or unticks a location in the category sheet's working selection.
    std::function<void(const std::string& path, bool on)> tick = {};
    // The same for the leftovers' or the Mac-wide junk's own selection.
    std::function<void(HomeSelectionTarget target, const std::set<std::string>& paths, bool on)> selectIn = {};
    // Adds (on) or removes the ready locations of a card's group.
    std::function<void(HomeCardGroup group, bool on)> selectGroup = {};
};

namespace HomeControls {

// A capsule button, or a text link; its accessible name is its title.
QWidget* button(const HomeButton& model, const HomeActions& actions);
// The buttons in a row, spacing 12; null for none.
QWidget* actionBar(const std::vector<HomeButton>& buttons, const HomeActions& actions);
// The notice with its button after it, when it has one.
QWidget* notice(const HomeNotice& model, const HomeActions& actions);
// Makes `button` carry out `model` when pressed, enabled as the model says.
void connect(QAbstractButton* button, const HomeButton& model, const HomeActions& actions);
// A 1-point line in the divider colour.
QWidget* divider();
// A text in the Home font sizes.
QWidget* text(const std::string& text, double size, bool muted = false, bool wraps = true);
// A symbol on a tile of its tint, 38 points square; violet by default.
QWidget* symbolTile(const std::string& symbol, double size = 18, DynamicColor color = SorvelPalette::violet,
                    DynamicColor tint = SorvelPalette::violetTint);
// A panel's header: the symbol tile beside its title (a heading) over its wrapping subtitle.
QWidget* panelHeader(const std::string& symbol, DynamicColor color, DynamicColor tint, const std::string& title,
                     const std::string& subtitle);
// The capsule of the Home screen's main actions (the review list's, the action bar's, "Cancel scan").
QWidget* actionButton(const HomeButton& model, const HomeActions& actions);
// The symbol tile and title of a card.
QWidget* cardHeader(const std::string& symbol, const std::string& title);

}  // namespace HomeControls

}  // namespace sorvel
