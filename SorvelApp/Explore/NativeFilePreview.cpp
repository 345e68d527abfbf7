/*
 * Shows one file on one of three stacked pages: image, text, or icon with facts. load() empties
 * the image and text pages and hands the URL to the loader; when the loader's revision changes and
 * its content belongs to this URL, present() picks the page and emits loaded(). loading_ links the
 * two halves, so each load is presented once.
 */
#include "SorvelApp/Explore/NativeFilePreview.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "SorvelApp/Explore/GetInfoView.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "model/FileIdentity.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sorvel {

NativeFilePreview::NativeFilePreview(FileURL url, FilePreviewLoader& loader, QWidget* parent)
    : View(parent), loader_(loader), url_(std::move(url)) {
    stack_ = new QStackedWidget;
    image_ = new QLabel;
    image_->setAlignment(Qt::AlignCenter);
    // A label showing a pixmap otherwise asks for at least the pixmap's size, and a large image
    // would keep the panel from shrinking.
    image_->setMinimumSize(1, 1);
    text_ = new QPlainTextEdit;
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    icon_ = new QLabel;
    icon_->setFixedSize(128, 128);
    name_ = new Text({}, {.size = 17, .weight = FontWeight::medium, .wraps = true, .alignment = Qt::AlignHCenter});
    facts_ = new Text({}, {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignHCenter});
    other_ = VStack(Qt::AlignHCenter, 12, {Spacer{}, icon_, name_, facts_, Spacer{}});
    stack_->addWidget(image_);
    stack_->addWidget(text_);
    stack_->addWidget(other_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    setMinimumSize(600, 430);
    Observe::changes(this, loader_.revision, [this] {
        // The URL test drops a result for a file that setURL() has since replaced, and loading_
        // ignores further revisions once the content is shown.
        if (loading_ && loader_.content() && loader_.url() == url_) present(*loader_.content());
    });
    load();
}

void NativeFilePreview::setURL(FileURL url) {
    url_ = std::move(url);
    load();
}

void NativeFilePreview::load() {
    image_->clear();
    text_->clear();
    // Set before the loader is called, because the observer ignores content while this is false.
    loading_ = true;
    loader_.load(url_);
}

void NativeFilePreview::present(const FilePreviewLoader::Content& content) {
    loading_ = false;
    kind_ = content.kind;
    if (kind_ == Kind::image) {
        image_->setPixmap(QPixmap::fromImage(content.image));
        stack_->setCurrentWidget(image_);
        emit loaded();
        return;
    }
    if (kind_ == Kind::text) {
        text_->setPlainText(content.text);
        stack_->setCurrentWidget(text_);
        emit loaded();
        return;
    }

    // Folders, PDFs and every other file: the icon, the name and what the file system says of it.
    std::optional<FileIdentity> identity;
    // A failed read leaves identity empty. The folder test then falls back on the URL's own flag,
    // and the facts say the item is gone.
    try {
        identity = FileIdentity::read(url_);
    } catch (const std::exception&) {}
    const bool isDirectory = identity ? identity->isDirectory() : url_.isDirectory;
    icon_->setPixmap(GetInfoView::icon(url_, isDirectory).pixmap(128, 128));
    name_->setText(QString::fromStdString(ExploreText::displayName(url_)));
    QString facts;
    if (identity) {
        facts = isDirectory ? QStringLiteral("Folder") : QString::fromStdString(ExploreText::bytes(identity->size));
        facts += QStringLiteral(" · Changed ") +
                 QString::fromStdString(ExploreText::abbreviatedDate(ExploreText::modificationDate(*identity)));
    } else {
        facts = QStringLiteral("This item is no longer there.");
    }
    facts_->setText(facts);
    stack_->setCurrentWidget(other_);
    emit loaded();
}

}  // namespace sorvel
