// The fade-and-rise entrance: a block fades in while rising 8 points into place when it comes on
// screen, after a delay; visible and in place at once under reduced motion.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QAbstractAnimation;
class QWidget;

namespace sorvel {

class SorvelFadeUp : public QObject {
    Q_OBJECT
    // 0 hidden and 8 points low, 1 in place.
    Q_PROPERTY(double progress READ progress WRITE setProgress)

public:
    // Attaches the entrance to block (owned by it); returns it for tests and callers that wait on it.
    static SorvelFadeUp* apply(QWidget* block, double delay = 0);

    bool isShown() const { return shown_; }
    double progress() const { return progress_; }
    void setProgress(double value);
    // What the block shows now.
    double opacity() const;
    double offset() const;
    QAbstractAnimation* animation() const { return running_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SorvelFadeUp(QWidget* block, double delay);
    void enter();

    QWidget* block_;
    double delay_;
    bool shown_ = false;
    double progress_ = 0;
    QPointer<QAbstractAnimation> running_;
};

}  // namespace sorvel
