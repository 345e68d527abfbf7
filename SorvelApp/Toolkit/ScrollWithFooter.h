// A scrolling content with a footer under it, such as an action bar. The footer stays in view below the content
// while that leaves the content at least twice the footer's height; in a shorter pane it follows the content's
// end and scrolls with it, so the content is not read through a slit.
#pragma once

#include "SorvelApp/Toolkit/View.h"

class QVBoxLayout;

namespace sorvel {

class ScrollView;

// A view, so the environment reaches what it holds when it is placed in a window after they were built.
class ScrollWithFooter : public View {
    Q_OBJECT

public:
    ScrollWithFooter(QWidget* content, QWidget* footer, QWidget* parent = nullptr);

    ScrollView* scroll() const { return scroll_; }
    // True while the footer is at the content's end, inside the scroll.
    bool footerScrolls() const { return footerScrolls_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* footer_;
    ScrollView* scroll_;
    QVBoxLayout* inside_;
    QVBoxLayout* outside_;
    bool footerScrolls_ = false;
    bool placing_ = false;
};

}  // namespace sorvel
