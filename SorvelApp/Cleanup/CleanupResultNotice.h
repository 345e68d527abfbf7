// How a finished cleanup run went, from its outcome: the card (status icon, headline with the space freed,
// one sentence, a stopped note and the list of what happened to each item) and the one-line notice the
// shell shows with "Details" (the card in a popover) and a dismiss button. Neither touches the outcome.
#pragma once

#include "SorvelApp/Cleanup/Logic/CleanupResultText.h"
#include "SorvelApp/Cleanup/Logic/HomeCleanupFinishedCopy.h"
#include "SorvelApp/Toolkit/View.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "platform/Lifetime.h"

#include <cstdint>
#include <functional>
#include <string>

class QAbstractButton;

namespace sorvel {

class Popover;
class Text;

class CleanupFeedbackCard : public View {
    Q_OBJECT

public:
    explicit CleanupFeedbackCard(const CleanupOutcome& outcome, QWidget* parent = nullptr);

    Text* headline() const { return headline_; }
    QAbstractButton* disclosure() const { return disclosure_; }
    QWidget* itemList() const { return list_; }
    // The tallest the list of items is: 110 points of text at the standard size, taller with larger text so that
    // it shows as many lines.
    static int itemListHeight(double textScale);

protected:
    void environmentChanged() override;

private:
    Text* headline_ = nullptr;
    QAbstractButton* disclosure_ = nullptr;
    QWidget* list_ = nullptr;
};

class CleanupResultNotice : public View {
    Q_OBJECT

public:
    CleanupResultNotice(CleanupOutcome outcome, std::function<void()> dismiss, QWidget* parent = nullptr);
    ~CleanupResultNotice() override;

    Text* headline() const { return headline_; }
    QAbstractButton* detailsButton() const { return details_; }
    QAbstractButton* dismissButton() const { return dismiss_; }
    // The details popover while it is open, else null.
    QWidget* detailsPopover() const;
    void showDetails();

private:
    // Sizes the open popover to its card and sets it above the button, inside the screen.
    void fitDetails();

    CleanupOutcome outcome_;
    std::function<void()> onDismiss_;
    Text* headline_ = nullptr;
    QAbstractButton* details_ = nullptr;
    QAbstractButton* dismiss_ = nullptr;
    Popover* popover_ = nullptr;
    // Callbacks handed out reach this view only while it lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
