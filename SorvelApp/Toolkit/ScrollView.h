// A vertical scroll view: no frame, transparent behind its content, a slim scroll indicator that
// shows only when the content is taller than the view.
#pragma once

#include <QtWidgets/QScrollArea>

namespace sorvel {

class ScrollView : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollView(QWidget* content, QWidget* parent = nullptr);

    // The content's height at the view's width.
    int contentHeight() const;

protected:
    bool event(QEvent* event) override;
};

}  // namespace sorvel
