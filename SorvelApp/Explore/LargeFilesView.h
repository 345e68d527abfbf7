// The "Large & old" mode of the Explore screen: the largest files below the folder shown, narrowed by
// size, age and installers-only filters, to tick and delete permanently, preview, reveal or export.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Explore/Logic/LargeFilesController.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/Published.h"
#include "platform/Lifetime.h"

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QStackedWidget;

namespace sorvel {

class Box;
class SorvelButton;
class SorvelCheckBoxToggle;
class Text;
class UserDefaults;

class LargeFilesView : public View {
    Q_OBJECT

public:
    // `controller` is made by the screen's owner and outlives the view; `onPreview` gets the node id of a listed
    // file the user wants to preview.
    LargeFilesView(const ExploreServices& services, LargeFilesController& controller,
                   std::function<void(NodeID)> onPreview, QWidget* parent = nullptr);
    ~LargeFilesView() override;

    LargeFilesController& controller() { return controller_; }
    // Recomputes when the session's tree, folder or size mode or a filter changed.
    void reload();

    // Actions, also behind the controls.
    void exportList();
    void exportList(const FileURL& destination);
    void confirmDeletion();
    void reveal(const LargeFileCandidate& file);

    // What a user sees, for tests.
    QComboBox* minimumPicker() const { return minimum_; }
    QComboBox* agePicker() const { return age_; }
    SorvelCheckBoxToggle* installersToggle() const { return installers_; }
    QStackedWidget* content() const { return content_; }
    Text* failureText() const { return failure_; }
    const std::vector<QWidget*>& rows() const { return rows_; }
    std::vector<SorvelCheckBoxToggle*> rowCheckBoxes() const;
    Text* summaryText() const { return summary_; }
    SorvelButton* exportButton() const { return export_; }
    SorvelButton* deleteButton() const { return delete_; }
    // The height that keeps the filter bar, a few rows of the list and the bottom bar whole at `width`: a host
    // shorter than that lets its page scroll rather than squeeze the list to a row.
    int leastHeight(int width) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void environmentChanged() override;

private:
    void refresh();
    void fitListHeight();
    void rebuildRows();
    void deleteSelected(const std::vector<LargeFileCandidate>& files);
    QWidget* row(const LargeFileCandidate& file);

    ExploreServices services_;
    std::function<void(NodeID)> onPreview_;
    LargeFilesController& controller_;
    std::vector<LargeFileCandidate> shownFiles_;

    QComboBox* minimum_ = nullptr;
    QComboBox* age_ = nullptr;
    SorvelCheckBoxToggle* installers_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* loading_ = nullptr;
    Text* failure_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* listScroll_ = nullptr;
    Box* list_ = nullptr;
    std::vector<QWidget*> rows_;
    QWidget* filterBar_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    Text* summary_ = nullptr;
    SorvelButton* export_ = nullptr;
    SorvelButton* delete_ = nullptr;
    // Callbacks handed out reach this view only while it lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
