// One section's row in the sidebar: its symbol and title, white on the violet panel, a soft fill and a
// coral marker while selected, a count badge on the Duplicates row.
#pragma once

#include "SorvelApp/Frame/SidebarItem.h"
#include "SorvelApp/Shared/Logic/SorvelSection.h"

#include <QtCore/QPointer>

#include <cstddef>

class QAbstractAnimation;

namespace sorvel {

class Box;
class SymbolView;
class Text;

class SidebarRow : public SidebarItem {
    Q_OBJECT
    // How far the selected look (fill and marker) is drawn, 0 to 1; eased on each change of selection.
    Q_PROPERTY(double selectionAmount READ selectionAmount WRITE setSelectionAmount)

public:
    explicit SidebarRow(SorvelSection section, QWidget* parent = nullptr);

    SorvelSection section() const { return section_; }
    bool isSelected() const { return selected_; }
    // The fill and marker ease in and out over 0.14 s, at once under reduced motion.
    void setSelected(bool selected);
    double selectionAmount() const { return selectionAmount_; }
    void setSelectionAmount(double amount);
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
    double selectionAmount_ = 0;
    QPointer<QAbstractAnimation> selectionAnimation_;
    SymbolView* icon_;
    Text* title_;
    Box* badge_;
    Text* badgeLabel_;
};

}  // namespace sorvel
