// Whether the user's last key press or mouse-button press was a key press: focus rings show only after
// keyboard use. Watches the application's own events before they are dispatched and never alters them.
#pragma once

#include <QtCore/QObject>

namespace sorvel {

class SorvelInputModality : public QObject {
    Q_OBJECT

public:
    // The one monitor of the process, made and installed on first use (after the QApplication exists).
    static SorvelInputModality& shared();

    // An instance of its own, installed on the application (tests).
    SorvelInputModality();
    ~SorvelInputModality() override;

    bool lastWasKeyboard() const { return lastWasKeyboard_; }
    // Records a watched event: a key press (modifier keys alone excepted) or a mouse-button press.
    void observe(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool lastWasKeyboard_ = false;
};

}  // namespace sorvel
