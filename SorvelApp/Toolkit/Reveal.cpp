#include "SorvelApp/Toolkit/Reveal.h"

#include "SorvelApp/Toolkit/Animation.h"

#include <QtCore/QAbstractAnimation>

#include <algorithm>
#include <cmath>

namespace sorvel {

Reveal::Reveal(QWidget* content, double share, QWidget* parent)
    : QWidget(parent), content_(content), share_(std::clamp(share, 0.0, 1.0)) {
    content_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Reveal::setShare(double share) {
    share_ = std::clamp(share, 0.0, 1.0);
    updateGeometry();
}

void Reveal::animateTo(double to, const Animation& animation, bool reduceMotion, std::function<void()> done) {
    QAbstractAnimation* run = animateProperty(this, "share", share_, to, animation, reduceMotion);
    if (run == nullptr) {
        if (done) done();
        return;
    }
    if (done) connect(run, &QAbstractAnimation::finished, this, std::move(done));
}

int Reveal::contentHeight(int width) const {
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
}

int Reveal::heightForWidth(int width) const { return static_cast<int>(std::lround(contentHeight(width) * share_)); }

QSize Reveal::sizeHint() const {
    const QSize hint = content_->sizeHint();
    return QSize(hint.width(), static_cast<int>(std::lround(hint.height() * share_)));
}

QSize Reveal::minimumSizeHint() const { return QSize(content_->minimumSizeHint().width(), 0); }

void Reveal::resizeEvent(QResizeEvent*) { content_->setGeometry(0, 0, width(), contentHeight(width())); }

}  // namespace sorvel
