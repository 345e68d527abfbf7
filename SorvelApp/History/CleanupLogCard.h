// The cleanup log: the running totals and the newest cleanups the engine recorded, and why it records none
// when its history cannot be kept; redrawn whenever the engine publishes either. Read-only.
#pragma once

#include "SorvelApp/History/Logic/CleanupLogContent.h"
#include "SorvelApp/Toolkit/Box.h"
#include "platform/Published.h"

#include <vector>

namespace sorvel {

class CleanupEngine;
class Text;

class CleanupLogCard : public Box {
    Q_OBJECT

public:
    // The engine must outlive the card.
    explicit CleanupLogCard(CleanupEngine& cleanup, QWidget* parent = nullptr);

    const CleanupLogContent& content() const { return content_; }
    // The texts shown, top to bottom (a record line as its description and date).
    QStringList shownTexts() const;

private:
    void rebuild();

    CleanupEngine& cleanup_;
    CleanupLogContent content_;
    QWidget* body_ = nullptr;
    Subscription historySubscription_;
    Subscription messageSubscription_;
};

}  // namespace sorvel
