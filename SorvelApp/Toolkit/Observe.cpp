#include "SorvelApp/Toolkit/Observe.h"

#include <QtCore/QObject>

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

}  // namespace sorvel::Observe
