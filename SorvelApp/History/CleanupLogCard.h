// The cleanup log: the running totals and the newest cleanups the engine recorded, redrawn whenever the
// engine publishes its history. Read-only.
#pragma once

#include "SorvelApp/History/CleanupLogContent.h"
#include "SorvelApp/Toolkit/Box.h"
#include "platform/Published.h"

#include <vector>

namespace sorvel {

class CleanupCoordinator;
class Text;

class CleanupLogCard : public Box {
    Q_OBJECT

public:
    // The engine must outlive the card.
    explicit CleanupLogCard(CleanupCoordinator& cleanup, QWidget* parent = nullptr);

    const CleanupLogContent& content() const { return content_; }
    // The texts shown, top to bottom (a record line as its description and date).
    QStringList shownTexts() const;

private:
    void rebuild(const std::vector<CleanupRecord>& history);

    CleanupLogContent content_;
    QWidget* body_ = nullptr;
    Subscription subscription_;
};

}  // namespace sorvel
