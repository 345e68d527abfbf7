// The heading of the sidebar's tools group: "MORE TOOLS" and a chevron that turns down while the group
// is open.
#pragma once

#include "SorvelApp/Frame/SidebarItem.h"

#include <QtCore/QPointer>

class QAbstractAnimation;

namespace sorvel {

class SymbolView;
class Text;

class SidebarToolsHeading : public SidebarItem {
    Q_OBJECT
    // Degrees the chevron is turned: 90 open, 0 closed.
    Q_PROPERTY(double chevronRotation READ chevronRotation WRITE setChevronRotation)

public:
    explicit SidebarToolsHeading(QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    // Turns the chevron, animated when asked and reduced motion is off.
    void setExpanded(bool expanded, bool animated);
    double chevronRotation() const;
    void setChevronRotation(double degrees);

private:
    bool expanded_ = true;
    Text* title_;
    SymbolView* chevron_;
    QPointer<QAbstractAnimation> turning_;
};

}  // namespace sorvel
