/*
 * Ties subscriptions and deferred refreshes to a QObject's lifetime by making their holders its
 * children. The coalescer's state is just its timer: active means a refresh is pending, so copies
 * of the handle share it.
 */
#include "SorvelApp/Toolkit/Observe.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <utility>

namespace sorvel::Observe {

namespace {

// A child of the owner that ends its subscription when the owner deletes its children.
class SubscriptionHolder : public QObject {
public:
    SubscriptionHolder(QObject* owner, Subscription subscription)
        : QObject(owner), subscription_(std::move(subscription)) {}

private:
    Subscription subscription_;
};

}  // namespace

void keep(QObject* owner, Subscription subscription) { new SubscriptionHolder(owner, std::move(subscription)); }

Coalescer::Coalescer(QObject* owner, std::function<void()> refresh) : timer_(new QTimer(owner)) {
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(refresh));
}

void Coalescer::request() const {
    // Requests made while the timer runs are absorbed by the timeout already due.
    if (!timer_->isActive()) timer_->start();
}

void Coalescer::drop() const { timer_->stop(); }

bool Coalescer::isPending() const { return timer_->isActive(); }

}  // namespace sorvel::Observe
