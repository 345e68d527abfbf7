// The "Duplicates" section: exact copies (a start card, the progress of a search, the groups found and the bar
// that deletes selected extra copies) or similar photos, switched in its header. It reads the scan session's
// analysis and forwards every command to its controllers.
#pragma once

#include "SorvelApp/Shared/SectionScreen.h"

#include <memory>

class QStackedWidget;
class QVBoxLayout;

namespace sorvel {

class Box;
class CleanupEngine;
class DuplicateChip;
class DuplicateProgressCard;
class DuplicateResultsPage;
class DuplicateStartCard;
class DuplicatesController;
class DuplicatesScreenController;
class ScanSession;
class SimilarPhotosController;
class SimilarPhotosView;
class SorvelPillButton;
class Text;

class DuplicatesView : public SectionScreen {
    Q_OBJECT

public:
    // What the frame builds the screen with; the references must outlive it.
    struct Services {
        std::unique_ptr<DuplicatesScreenController> controller;
        std::unique_ptr<SimilarPhotosController> similar;
        ScanSession& session;
        DuplicatesController& duplicates;
        CleanupEngine& cleanup;
    };

    explicit DuplicatesView(Services services, QWidget* parent = nullptr);
    ~DuplicatesView() override;

    DuplicatesScreenController& controller() const { return *services_.controller; }
    SimilarPhotosController& similar() const { return *services_.similar; }

    Text* title() const { return title_; }
    DuplicateChip* exactChip() const { return exact_; }
    DuplicateChip* similarChip() const { return similarChip_; }
    QWidget* modeSwitch() const { return modeSwitch_; }
    DuplicateStartCard* startCard() const { return start_; }
    DuplicateProgressCard* progressCard() const { return progress_; }
    DuplicateResultsPage* results() const { return results_; }
    SimilarPhotosView* similarView() const { return similarView_; }
    QWidget* shownPage() const;
    QWidget* selectionBar() const { return bar_; }
    Text* selectionSummary() const { return summary_; }
    SorvelPillButton* deleteButton() const { return delete_; }

private:
    void refresh();
    void refreshLayout();
    void refreshSelection();
    void placeHeader(bool withResults);

    Services services_;
    QWidget* column_ = nullptr;
    QWidget* headerRow_ = nullptr;
    Text* title_ = nullptr;
    Text* subtitle_ = nullptr;
    QWidget* modeSwitch_ = nullptr;
    DuplicateChip* exact_ = nullptr;
    DuplicateChip* similarChip_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    Box* startHolder_ = nullptr;
    Box* progressHolder_ = nullptr;
    QWidget* startPage_ = nullptr;
    QWidget* progressPage_ = nullptr;
    QWidget* resultsPage_ = nullptr;
    QWidget* similarPage_ = nullptr;
    bool showedSimilar_ = false;
    QVBoxLayout* columnLayout_ = nullptr;
    DuplicateStartCard* start_ = nullptr;
    DuplicateProgressCard* progress_ = nullptr;
    DuplicateResultsPage* results_ = nullptr;
    SimilarPhotosView* similarView_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* barRow_ = nullptr;
    Text* summary_ = nullptr;
    SorvelPillButton* delete_ = nullptr;
};

}  // namespace sorvel
