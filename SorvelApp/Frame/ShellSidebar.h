// The main window's sidebar: a violet panel with the logo and tagline, the five main sections, the
// collapsible "MORE TOOLS" group of three, and the Settings entry at its foot. The shell owns its state
// and drives it; the sidebar lays it out and draws it.
#pragma once

#include "SorvelApp/Shared/Logic/SorvelSection.h"
#include "SorvelApp/Frame/Logic/SorvelSidebarFocusTarget.h"
#include "SorvelApp/Toolkit/View.h"

#include <cstddef>
#include <map>

namespace sorvel {

class Box;
class ScrollView;
class SidebarItem;
class SidebarRow;
class SidebarScrollIndicators;
class SidebarSettingsButton;
class SidebarToolsHeading;
class Text;

class ShellSidebar : public View {
    Q_OBJECT

public:
    static const QString tagline;

    explicit ShellSidebar(QWidget* parent = nullptr);

    SidebarRow* row(SorvelSection section) const { return rows_.at(section); }
    SidebarToolsHeading* toolsHeading() const { return heading_; }
    SidebarSettingsButton* settingsButton() const { return settings_; }
    // The row or heading of a focus target; nullptr for an unknown section value.
    SidebarItem* item(const SorvelSidebarFocusTarget& target) const;
    Box* brandBlock() const { return brand_; }
    ScrollView* list() const { return list_; }
    // The rows of the tools group are shown.
    bool toolsShown() const;
    bool isCompact() const { return compact_; }

    void setSelection(SorvelSection section);
    void setToolsExpanded(bool expanded, bool animated);
    void setKeyboardFocus(bool keyboardFocus);
    void setCompact(bool compact);
    void setDuplicateCount(std::size_t count);
    // Scrolls the list so that the item is seen (rows only; the heading has no scroll identity).
    void scrollToItem(const SorvelSidebarFocusTarget& target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::map<SorvelSection, SidebarRow*> rows_;
    SidebarToolsHeading* heading_;
    SidebarSettingsButton* settings_;
    QWidget* toolRows_;
    Box* brand_;
    ScrollView* list_;
    SidebarScrollIndicators* indicators_;
    bool compact_ = false;
};

}  // namespace sorvel
