// The base of every section's screen in the main window: the shell tells it whether it is the screen the
// user sees and how wide the window is; it starts and stops its own work on that.
#pragma once

#include "SorvelApp/Shared/Logic/SorvelSection.h"
#include "SorvelApp/Toolkit/View.h"

namespace sorvel {

class SectionScreen : public View {
    Q_OBJECT

public:
    // Screens narrower than this window width lay themselves out compactly.
    static constexpr double compactWindowWidth = 1200;

    explicit SectionScreen(QWidget* parent = nullptr);

    // True while its section is selected and the first-run guide is not covering the shell.
    bool isActive() const { return active_; }
    double windowWidth() const { return windowWidth_; }
    bool isCompact() const { return windowWidth_ < compactWindowWidth; }

    void setActive(bool active);
    void setWindowWidth(double width);

signals:
    void activeChanged(bool active);
    void windowWidthChanged(double width);

private:
    bool active_ = false;
    double windowWidth_ = 0;
};

// A page that holds only its title (a window or section whose content comes later).
QWidget* makeTitledEmptyPage(const QString& title);

// The page of a section whose screen has not been built yet: its title, nothing else.
class EmptySectionPage : public SectionScreen {
    Q_OBJECT

public:
    explicit EmptySectionPage(SorvelSection section, QWidget* parent = nullptr);
    SorvelSection section() const { return section_; }

private:
    SorvelSection section_;
};

}  // namespace sorvel
