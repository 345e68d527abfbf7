// One section's row in the sidebar: its symbol and title, white on the violet panel, a soft fill and a
// coral marker while selected, a count badge on the Duplicates row.
#pragma once

#include "SorvelApp/Frame/SidebarItem.h"
#include "SorvelApp/Frame/SorvelSection.h"

#include <cstddef>

namespace sorvel {

class Box;
class ShellSymbolView;
class Text;

class SidebarRow : public SidebarItem {
    Q_OBJECT

public:
    explicit SidebarRow(SorvelSection section, QWidget* parent = nullptr);

    SorvelSection section() const { return section_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The Duplicates row's count; 0 hides the badge.
    void setBadgeCount(std::size_t count);
    bool showsBadge() const;
    QString badgeText() const;

    Text* titleText() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    SorvelSection section_;
    bool selected_ = false;
    ShellSymbolView* icon_;
    Text* title_;
    Box* badge_;
    Text* badgeLabel_;
};

}  // namespace sorvel
