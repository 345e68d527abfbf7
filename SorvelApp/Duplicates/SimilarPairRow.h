// One pair of look-alike photos: both photos side by side, each with its thumbnail, name, path, size, a check box
// and "Show in Finder", and one delete button for the pair. Rows are reused as the pairs change.
#pragma once

#include "SorvelScanner/SimilarPhotos/SimilarPhotoPair.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtGui/QImage>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace sorvel {

class SimilarPhotosController;
class SorvelButton;
class SorvelCheckBoxToggle;
class PlainButton;
class Text;

// The thumbnail of one photo in a 180-point-high area; "Preview unavailable" until it has one.
class SimilarPhotoPreview : public View {
    Q_OBJECT

public:
    explicit SimilarPhotoPreview(QWidget* parent = nullptr);
    ~SimilarPhotoPreview() override;

    // A new photo: the old picture and any load of it go.
    void setFile(const std::optional<DuplicateFile>& file);
    const std::optional<DuplicateFile>& file() const { return file_; }
    bool hasImage() const { return !image_.isNull(); }
    bool isLoading() const { return loading_ != nullptr; }
    // Starts the load when shown and not loaded yet; stops it when it leaves the view.
    void setInView(bool inView, SimilarPhotosController& controller);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stopLoading();

    std::optional<DuplicateFile> file_;
    QImage image_;
    std::shared_ptr<std::stop_source> loading_;
};

class SimilarPairRow : public Box {
    Q_OBJECT

public:
    SimilarPairRow(SimilarPhotosController& controller, QWidget* parent = nullptr);

    void setPair(const SimilarPhotoPair& pair);
    const std::optional<SimilarPhotoPair>& pair() const { return pair_; }
    // Ticks and enabled states from the controller.
    void refresh();

    struct Column {
        SimilarPhotoPreview* preview = nullptr;
        Text* name = nullptr;
        Text* path = nullptr;
        Text* size = nullptr;
        SorvelCheckBoxToggle* tick = nullptr;
        PlainButton* reveal = nullptr;
    };
    const Column& column(int index) const { return columns_[std::size_t(index)]; }
    SorvelButton* deleteButton() const { return delete_; }

private:
    Box* makeColumn(Column& column, int index);

    SimilarPhotosController& controller_;
    std::optional<SimilarPhotoPair> pair_;
    std::array<Column, 2> columns_;
    SorvelButton* delete_ = nullptr;
};

}  // namespace sorvel
