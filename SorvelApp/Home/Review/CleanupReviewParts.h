// The review page's parts above and below the rows: the category rail, the totals, the select-visible box and the
// footer, each built at its first update and then showing each render's values in place.
#pragma once

#include "SorvelApp/Home/Logic/Review/CleanupReviewModel.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QVBoxLayout;
class QWidget;

namespace sorvel {

class Box;
class HomeActionButton;
class PlainButton;
class SorvelLinkButton;
class SymbolView;
class Text;
struct TextStyle;

// Puts `content` in `slot` instead of what it held, which leaves once the event that got here is over.
void replaceSlotContent(QVBoxLayout* slot, QWidget* content);
Text* reviewText(const std::string& value, TextStyle style);
SorvelLinkButton* reviewLink(const char* title, bool enabled, const std::function<void()>& action, double size = 11);

class CleanupReviewRail {
public:
    // The same categories in the same order every time: built once, then each item's texts and mark change.
    // `choose` runs in `context`'s lifetime.
    void update(const CleanupReviewModel& shown, QVBoxLayout* slot, QObject* context,
                const std::function<void(std::optional<JunkCategory>)>& choose);

private:
    struct Entry {
        Box* face = nullptr;
        PlainButton* button = nullptr;
        Text* status = nullptr;
        Text* size = nullptr;
        bool active = false;
        bool drawn = false;
    };
    std::vector<Entry> entries_;
};

class CleanupReviewSummary {
public:
    void update(const CleanupReviewModel& shown, QVBoxLayout* slot);

private:
    Text* total_ = nullptr;
    Text* count_ = nullptr;
};

class CleanupReviewColumnHeader {
public:
    // `selectVisible` runs in `context`'s lifetime.
    void update(const CleanupReviewModel& shown, QVBoxLayout* slot, QObject* context,
                const std::function<void()>& selectVisible);
    // The select-visible box, from which the keyboard goes on to the rows.
    QWidget* button() const;

private:
    SymbolView* symbol_ = nullptr;
    PlainButton* selectVisible_ = nullptr;
};

class CleanupReviewFooter {
public:
    // `clear` and `clean` run in `context`'s lifetime.
    void update(const CleanupReviewModel& shown, const CleanupReviewInputs& inputs, QVBoxLayout* slot, QObject* context,
                const std::function<void()>& clear, const std::function<void()>& clean);

private:
    Text* summary_ = nullptr;
    Text* hint_ = nullptr;
    QWidget* clear_ = nullptr;
    HomeActionButton* clean_ = nullptr;
};

}  // namespace sorvel
