// The first two rows of the Explore header: the breadcrumb from the scanned folder to the folder shown,
// and the folder's name with its size line and the back button.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Toolkit/Box.h"

#include <vector>

class QAbstractButton;

namespace sorvel {

class SorvelLinkButton;
class Text;

class FolderHeaderView : public Box {
    Q_OBJECT

public:
    explicit FolderHeaderView(const ExploreServices& services, QWidget* parent = nullptr);

    // Follows the session; called on its changes.
    void refresh();

    Box* breadcrumbRow() const { return crumbs_; }
    // The segment buttons, scan root first.
    const std::vector<SorvelLinkButton*>& segmentButtons() const { return segments_; }
    Text* placeholder() const { return placeholder_; }
    Text* title() const { return title_; }
    Text* sizeLine() const { return sizeLine_; }
    QAbstractButton* backButton() const { return back_; }

private:
    ExploreServices services_;
    Box* crumbs_;
    Box* crumbSegments_;
    Text* placeholder_;
    std::vector<SorvelLinkButton*> segments_;
    Text* title_;
    Text* sizeLine_;
    QAbstractButton* back_;
};

}  // namespace sorvel
