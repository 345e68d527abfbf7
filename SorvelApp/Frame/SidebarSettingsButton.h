// The Settings entry at the foot of the sidebar: the gear and "Settings", across the sidebar's width.
#pragma once

#include "SorvelApp/Frame/SidebarItem.h"

namespace sorvel {

class SidebarSettingsButton : public SidebarItem {
    Q_OBJECT

public:
    explicit SidebarSettingsButton(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace sorvel
