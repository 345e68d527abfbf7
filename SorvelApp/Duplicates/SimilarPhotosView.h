// The similar-photos mode of the Duplicates section: the folder choice, the comparison's progress and summary,
// and the pairs to review. Thumbnails load only for rows in view.
#pragma once

#include "SorvelApp/Toolkit/View.h"
#include "platform/PublishedView.h"

#include <vector>

namespace sorvel {

class ScrollView;
class SimilarPairRow;
class SimilarPhotosController;
class SorvelButton;
class SorvelProgressBar;
class Text;
class Box;

class SimilarPhotosView : public View {
    Q_OBJECT

public:
    // The flags that decide, with the controller's own comparison, whether an operation runs.
    struct Running {
        PublishedView<bool> cleanupBusy;
        PublishedView<bool> isScanning;
        PublishedView<bool> duplicateBusy;
    };

    SimilarPhotosView(SimilarPhotosController& controller, Running running, QWidget* parent = nullptr);
    ~SimilarPhotosView() override;

    SorvelButton* chooseButton() const { return choose_; }
    SorvelButton* cancelButton() const { return cancel_; }
    Text* folderName() const { return folderName_; }
    QWidget* progress() const { return progress_; }
    Text* status() const { return status_; }
    ScrollView* scroll() const { return scroll_; }
    // The rows showing a pair now, in list order.
    std::vector<SimilarPairRow*> shownRows() const;
    // Starts the thumbnails of the rows in view and stops those out of view.
    void updatePreviews();

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshPairs();

    SimilarPhotosController& controller_;
    SorvelButton* choose_ = nullptr;
    SorvelButton* cancel_ = nullptr;
    Text* folderName_ = nullptr;
    QWidget* progress_ = nullptr;
    Text* status_ = nullptr;
    ScrollView* scroll_ = nullptr;
    Box* rows_ = nullptr;
    std::vector<SimilarPairRow*> pool_;
    std::size_t shown_ = 0;
};

}  // namespace sorvel
