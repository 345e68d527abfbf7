// The "Review & choose" page of the Home screen: every found location with a category rail, readiness
// segments, a search field and a sort menu, rows with details and their own actions, and a footer that hands
// the chosen ready locations to the cleanup. It keeps only its own state (CleanupReviewState); the selection
// belongs to the Home screen and goes back through `select`. Everything it shows comes from
// CleanupReviewModel.
#pragma once

#include "SorvelApp/Home/Logic/Review/CleanupReviewModel.h"
#include "SorvelApp/Home/Logic/Review/CleanupReviewTally.h"
#include "SorvelApp/Home/Review/CleanupReviewParts.h"
#include "SorvelApp/Toolkit/View.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace sorvel {

class Box;
class LazyRowList;
class SorvelLinkButton;
struct TextStyle;
class HomeActionButton;
class PlainButton;
class ScrollView;
class SymbolView;
class Text;

class CleanupReviewView : public View {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const std::set<std::string>& selected)> select;
        // A row's tick, one location in or out of the selection; none: `select` with the whole selection.
        std::function<void(const std::string& id, bool on)> tick;
        std::function<void(const JunkCandidate& candidate)> onRecheck;  // none: no recheck link
        std::function<void()> onStopRecheck;
        std::function<void()> onBack;
        std::function<void(std::vector<JunkCandidate> locations)> onClean;
        std::function<void(const std::set<std::string>& bundleIDs)> onQuit;
        std::function<void()> onScan;
        std::function<void()> onAccess;
        std::function<void()> onSelectAll;  // told before the select-visible box changes the selection
    };

    explicit CleanupReviewView(Callbacks callbacks, QWidget* parent = nullptr);

    void setInputs(CleanupReviewInputs inputs);
    // The same with the locations it shows now, whatever `inputs.candidates` holds.
    void setInputsKeepingLocations(CleanupReviewInputs inputs);
    const CleanupReviewInputs& inputs() const { return inputs_; }
    const CleanupReviewState& state() const { return state_; }
    // The visible locations' order is worked out once for the same locations and filters.
    CleanupReviewModel model() const;
    QLineEdit* searchField() const { return search_; }
    QComboBox* sortMenu() const { return sort_; }

    // Changes the own state and shows it.
    void setState(const CleanupReviewState& state);
    // Back to how a list opens: the own state as at the start, and the first rows in view. Shown with the next
    // inputs.
    void startOver();

    // The height the host frames it to. The footer stays at the panel's foot and the list takes the room above
    // it: in a short window or with larger text the parts above the list give way to it, scrolling inside the
    // panel, so the Home page need not scroll to reach the footer. Never shorter than `leastHeight` at its width.
    void setFrameHeight(int height);
    // The height that keeps the header, the footer, one row of the list and the note under the panel whole at
    // `width`, at the person's text size.
    int leastHeight(int width) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    // Frames the parts above the list for a review `height` high.
    void fitTop(int height);
    // A collapsed row of the list at the person's text size.
    int rowHeight() const;
    // Builds again only the parts whose values changed; one model answers for the whole render.
    void render();
    QWidget* segments(const CleanupReviewModel& shown);
    QWidget* banners();
    // Only the rows near the visible part of the list exist: a row is built when it comes near or what it shows
    // changed, and kept otherwise, so a tick rebuilds at most one row of tens of thousands.
    void updateList(const CleanupReviewModel& shown);
    // The widget of visible row `index`: `built` as it is or with its tick changed in place, or a new one.
    QWidget* syncRow(std::size_t index, QWidget* built);
    QWidget* rowContainer(const JunkCandidate& candidate, const CleanupReviewRow& row);
    // Every location of the inputs in the order of its identifier.
    const std::vector<const JunkCandidate*>& byIdentifier() const;
    // Hands the selection a change of the given locations through `change`, then adjusts the totals by what the
    // selection holds of them afterwards.
    // Takes in the inputs' selection: adjusts the totals by a change the list handed on, else counts them again.
    void adjustTally(bool recount);
    void changeSelection(std::vector<std::size_t> locations, const std::function<void()>& change);

    // What each part above the rows and the footer were built from.
    // What the segments and the banners were built from.
    struct PartKeys {
        std::vector<CleanupReviewSegment> segments;
        std::vector<bool> banners;
        bool operator==(const PartKeys&) const = default;
    };

    Callbacks callbacks_;
    int frameHeight_ = 0;
    QWidget* header_ = nullptr;
    // The parts above the list: the summary, and under it the controls that act on the list.
    ScrollView* top_ = nullptr;
    QWidget* controls_ = nullptr;
    QWidget* footerHolder_ = nullptr;
    QWidget* note_ = nullptr;
    // Whether the parts above the list keep their end, next to the list, in view as their room changes.
    bool topFollowsEnd_ = true;
    CleanupReviewInputs inputs_;
    CleanupReviewState state_;
    QLineEdit* search_ = nullptr;
    QWidget* clearSearch_ = nullptr;
    QComboBox* sort_ = nullptr;
    QVBoxLayout* railSlot_ = nullptr;
    QVBoxLayout* summarySlot_ = nullptr;
    QVBoxLayout* segmentsSlot_ = nullptr;
    QVBoxLayout* bannersSlot_ = nullptr;
    QVBoxLayout* columnSlot_ = nullptr;
    QVBoxLayout* listSlot_ = nullptr;
    QVBoxLayout* footerSlot_ = nullptr;
    struct ShownRow {
        CleanupReviewRow row;
        bool busy = false, needsRescan = false;  // its links' state
        // What a row is made of beyond its location: while these hold, the row needs no second look.
        bool selected = false;
        bool expanded = false;
        std::uint64_t context = 0;
        QWidget* widget = nullptr;
    };
    CleanupReviewRail rail_;
    CleanupReviewSummary summary_;
    CleanupReviewColumnHeader columnHeader_;
    CleanupReviewFooter footer_;
    std::optional<PartKeys> builtParts_;
    // The visible locations in order for the locations of `locationsRevision_` under the state's filters.
    struct VisibleKey {
        std::uint64_t locations = 0;
        std::string query;
        std::int64_t filter = 0;
        bool sortByName = false;
        std::optional<JunkCategory> category;
        bool operator==(const VisibleKey&) const = default;
    };
    std::uint64_t locationsRevision_ = 0;
    mutable std::optional<VisibleKey> visibleKey_;
    mutable std::vector<const JunkCandidate*> visible_;
    // Every location in the order of its identifier, for `locationsRevision_` when `byIDFor_` is that.
    mutable std::vector<const JunkCandidate*> byID_;
    mutable std::uint64_t byIDFor_ = 0;
    // The totals for `inputs_` and the visible locations of `tallyVisible_`; none: counted again at the next render.
    mutable std::optional<CleanupReviewTally> tally_;
    mutable std::optional<VisibleKey> tallyVisible_;
    // While the list hands the selection a change of these locations: the selection it gets back differs in them
    // alone, so the totals are adjusted rather than counted again. `selectionSize` is the selection's size before.
    struct PendingChange {
        std::vector<std::size_t> locations;
        std::size_t selectionSize = 0;
    };
    std::optional<PendingChange> pending_;
    // Counts changes of what every row shows (the locations, busy, the quit prompt's cover, recheck).
    std::uint64_t rowContext_ = 0;
    LazyRowList* list_ = nullptr;
    QWidget* empty_ = nullptr;
    // The built rows, by the location they show (in `inputs_.candidates`).
    std::map<const JunkCandidate*, ShownRow> shown_;
    // The visible locations in order; they point into `inputs_.candidates`.
    std::vector<const JunkCandidate*> shownOrder_;
};

}  // namespace sorvel
