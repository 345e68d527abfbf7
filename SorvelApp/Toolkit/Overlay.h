// A widget laid over the whole of its host, above the host's other children, for as long as both live: it follows
// the host's size, rises above children added later and takes no input. Subclasses paint what it shows.
#pragma once

#include <QtWidgets/QWidget>

namespace sorvel {

class Overlay : public QWidget {
public:
    explicit Overlay(QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace sorvel
