// The file kinds panel: bytes by category and by kind, a click highlights them in the treemap, a
// colour well per kind sets the colour the treemap and the catalogue use.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Toolkit/View.h"
#include "file_kinds/FileKind.h"

#include <QtGui/QColor>

#include <cstdint>
#include <map>
#include <vector>

class QAbstractButton;

namespace sorvel {

class Box;
class PlainButton;
class Text;

class FileKindsPanel : public View {
    Q_OBJECT

public:
    explicit FileKindsPanel(const ExploreServices& services, QWidget* parent = nullptr);

    // A colour picked in a kind's well (what the well calls).
    void pickColor(std::int32_t kindID, const QColor& color);

    // What a user sees, for tests.
    QAbstractButton* showAllButton() const { return showAll_; }
    const std::vector<PlainButton*>& categoryRows() const { return categoryRows_; }
    const std::vector<QAbstractButton*>& kindRows() const { return kindRows_; }
    Text* emptyText() const { return emptyText_; }

private:
    void rebuild();
    void rebuildCategories();
    void showHighlight();

    ExploreServices services_;
    // The colour each kind's well shows: the kind's when the row first appears, then the user's picks.
    std::map<std::int32_t, QColor> swatches_;
    // The kinds the rows show; when a change leaves their names and figures as they are, the rows stay.
    std::vector<FileKind> listed_;
    bool built_ = false;
    QAbstractButton* showAll_ = nullptr;
    Box* body_ = nullptr;
    Box* categoryList_ = nullptr;
    Text* emptyText_ = nullptr;
    std::vector<PlainButton*> categoryRows_;
    std::vector<QAbstractButton*> kindRows_;
};

}  // namespace sorvel
