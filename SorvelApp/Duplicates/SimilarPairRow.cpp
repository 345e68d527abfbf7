/*
 * Shows one pair of photos and passes ticks and the delete request to the controller, which holds
 * that state. setPair fills both columns, then refresh reads ticks and enabled states back from
 * the controller. The row keeps its own copy of the pair, and the click handlers look at it when
 * they run, so a reused row acts on the pair it shows now. Each preview loads its picture once
 * setInView reports it visible, and holds a stop source while that load runs.
 */
#include "SorvelApp/Duplicates/SimilarPairRow.h"

#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"

#include <QtGui/QPainter>

namespace sorvel {

namespace {

QImage thumbnailImage(const Bitmap& bitmap) {
    QImage image(bitmap.data(), bitmap.width(), bitmap.height(), int(bitmap.bytesPerRow()), QImage::Format_RGBA8888);
    // The QImage above only borrows the bitmap's memory. The deep copy lets the picture outlive
    // the bitmap, which is gone when the load's callback returns.
    return image.copy();
}

}  // namespace

SimilarPhotoPreview::SimilarPhotoPreview(QWidget* parent) : View(parent) {
    // Placeholder and picture take the same height, so a finished load does not shift the rows
    // below.
    setFixedHeight(180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Preview unavailable"));
}

// The load's callback points to this widget, so the load has to be stopped before the widget goes.
SimilarPhotoPreview::~SimilarPhotoPreview() { stopLoading(); }

void SimilarPhotoPreview::setFile(const std::optional<DuplicateFile>& file) {
    // Setting the same photo again keeps its picture and any running load.
    if (file == file_) return;
    // Stopped before the file changes, or a late answer could put the old picture under the new
    // name.
    stopLoading();
    file_ = file;
    image_ = QImage();
    setAccessibleName(QStringLiteral("Preview unavailable"));
    update();
}

void SimilarPhotoPreview::stopLoading() {
    // This only asks; the worker may run on for a while. Letting go of the source at once allows a
    // new load to start meanwhile.
    if (loading_) loading_->request_stop();
    loading_.reset();
}

void SimilarPhotoPreview::setInView(bool inView, SimilarPhotosController& controller) {
    if (!inView) {
        stopLoading();
        return;
    }
    // Called again on each scroll step, so a finished or running load must not be repeated. After
    // a failed load none of these conditions holds, and the next call tries again.
    if (!file_ || hasImage() || loading_) return;
    // Stopped loads answer nothing, so the picture only ever comes from the load started last.
    loading_ = controller.loadThumbnail(*file_, [this](std::optional<Bitmap> bitmap) {
        // Cleared before the result is checked, so a failed load does not count as still running.
        loading_.reset();
        if (!bitmap || bitmap->isEmpty()) return;
        image_ = thumbnailImage(*bitmap);
        setAccessibleName(file_ ? qs(file_->url.lastPathComponent()) : QString());
        update();
    });
}

void SimilarPhotoPreview::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull()) {
        // Fits the whole picture and centres it. A 512 by 384 picture in a 300 by 180 area becomes
        // 240 by 180, with 30 free on either side. Smaller pictures are enlarged.
        const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, image_);
        return;
    }
    const QColor muted = SorvelPalette::inkMuted.resolve(env.colorScheme);
    const QFont font = sorvelFont(13, std::nullopt, std::nullopt, env.sorvelTextScale);
    const QString label = QStringLiteral("Preview unavailable");
    const double side = SorvelSymbols::side(13, env.sorvelTextScale);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
    // Centres icon, gap and label as one group: in a width of 300, an icon of 14 and a label of
    // 120 start at (300 - 14 - 6 - 120) / 2 = 80.
    const double left = (width() - side - 6 - textWidth) / 2;
    painter.drawImage(QRectF(left, (height() - side) / 2, side, side),
                      SorvelSymbols::render("photo", side, muted, devicePixelRatioF()));
    painter.setFont(font);
    painter.setPen(muted);
    painter.drawText(QRectF(left + side + 6, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

SimilarPairRow::SimilarPairRow(SimilarPhotosController& controller, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 12, parent), controller_(controller) {
    padding(16);
    add(new Text(QStringLiteral("Review both photos · visual suggestion"),
                 TextStyle{.size = 12, .weight = FontWeight::semibold}));
    auto* photos = HStack(Qt::AlignTop, 20, {});
    for (int index = 0; index < 2; ++index) photos->add(fillWidth(makeColumn(columns_[std::size_t(index)], index)));
    add(fillWidth(photos));
    delete_ = new SorvelButton(QStringLiteral("Delete selected photo permanently"), false);
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        // There is no pair until the first setPair. The row deletes nothing itself; the controller
        // asks for confirmation first.
        if (pair_) controller_.requestDeletion(*pair_);
    });
    add(delete_);
}

Box* SimilarPairRow::makeColumn(Column& column, int index) {
    column.preview = new SimilarPhotoPreview;
    column.name =
        new Text(QString(), TextStyle{.size = 12, .weight = FontWeight::medium, .wraps = true, .lineLimit = 2});
    column.path = new Text(
        QString(),
        TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .lineLimit = 3, .selectable = true});
    column.size = new Text(QString(), TextStyle{.size = 11});
    column.tick = new SorvelCheckBoxToggle(QStringLiteral("Select this photo for deletion"));
    column.tick->label()->setStyle(TextStyle{.size = 11});
    column.reveal = new PlainButton(new Text(QStringLiteral("Show in Finder")));
    column.reveal->setAccessibleName(QStringLiteral("Show in Finder"));
    connect(column.tick, &QAbstractButton::clicked, this, [this, index](bool on) {
        if (!pair_) return;
        // The handler captures the column's index, not a photo, because the row's pair changes
        // when it is reused.
        const DuplicateFile& photo = index == 0 ? pair_->first : pair_->second;
        // The controller may untick the other photo in return. The view then sees the selection
        // change and calls refresh, which brings both boxes into line.
        controller_.setTicked(*pair_, photo.url.path, on);
    });
    connect(column.reveal, &QAbstractButton::clicked, this, [this, index] {
        if (pair_) revealInFileManager(index == 0 ? pair_->first.url : pair_->second.url, this);
    });
    return VStack(Qt::AlignLeft, 8,
                  {fillWidth(column.preview), column.name, column.path, column.size, column.tick, column.reveal});
}

void SimilarPairRow::setPair(const SimilarPhotoPair& pair) {
    // A copy stays valid for the handlers after the analysis it came from is dropped.
    pair_ = pair;
    for (int index = 0; index < 2; ++index) {
        const DuplicateFile& photo = index == 0 ? pair.first : pair.second;
        Column& column = columns_[std::size_t(index)];
        column.preview->setFile(photo);
        column.name->setText(qs(photo.url.lastPathComponent()));
        column.path->setText(qs(photo.url.path));
        column.size->setText(qs(byteCountText(photo.identity.size) + " logical"));
    }
    refresh();
}

void SimilarPairRow::refresh() {
    if (!pair_) return;
    const bool running = controller_.operationRunning();
    for (int index = 0; index < 2; ++index) {
        const DuplicateFile& photo = index == 0 ? pair_->first : pair_->second;
        Column& column = columns_[std::size_t(index)];
        // setChecked does not emit clicked, so updating the box here does not call setTicked
        // again.
        column.tick->setChecked(controller_.isTicked(*pair_, photo.url.path));
        column.tick->setEnabled(!running);
    }
    delete_->setEnabled(controller_.canDelete(*pair_));
}

}  // namespace sorvel
