#include "SorvelApp/Explore/NativeFilePreview.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Explore/ExploreText.h"
#include "SorvelApp/Explore/GetInfoView.h"
#include "SorvelApp/Explore/PreviewFile.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "model/FileIdentity.h"
#include "platform/UnicodeText.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sorvel {

namespace {

// The longest side an image is decoded at; larger images are scaled while they are read.
constexpr int largestPreviewSide = 2048;

bool looksLikeText(const std::string& bytes) {
    const std::string_view start = std::string_view(bytes).substr(0, 8192);
    if (start.find('\0') != std::string_view::npos) return false;
    // A cut at the limit may split the last character; the rest must be UTF-8.
    std::string_view checked = start;
    while (!checked.empty() && (static_cast<unsigned char>(checked.back()) & 0xC0) == 0x80) checked.remove_suffix(1);
    if (!checked.empty() && static_cast<unsigned char>(checked.back()) >= 0xC0) checked.remove_suffix(1);
    return UnicodeText::isValidUTF8(checked);
}

}  // namespace

NativeFilePreview::NativeFilePreview(FileURL url, QWidget* parent) : View(parent), url_(std::move(url)) {
    stack_ = new QStackedWidget;
    image_ = new QLabel;
    image_->setAlignment(Qt::AlignCenter);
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
    load();
}

void NativeFilePreview::setURL(FileURL url) {
    url_ = std::move(url);
    load();
}

// What the panel shows for one file, worked out away from the main thread: the size is known before
// anything is read, only the start of the file is read to decide, and the whole file only for an image.
NativeFilePreview::Content NativeFilePreview::readContent(const FileURL& url) {
    Content content;
    const auto start = PreviewFile::read(url, textLimit);
    if (!start) return content;
    if (start->size <= imageLimit) {
        QByteArray head(start->bytes.data(), static_cast<qsizetype>(start->bytes.size()));
        QBuffer headBuffer(&head);
        headBuffer.open(QIODevice::ReadOnly);
        if (!QImageReader::imageFormat(&headBuffer).isEmpty()) {
            const auto whole = start->truncated ? PreviewFile::read(url, imageLimit) : start;
            if (whole && !whole->truncated) {
                QByteArray bytes(whole->bytes.data(), static_cast<qsizetype>(whole->bytes.size()));
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                // Decoding never takes more than this much memory, whatever the file claims.
                reader.setAllocationLimit(256);
                const QSize size = reader.size();
                if (size.isValid() && std::max(size.width(), size.height()) > largestPreviewSide)
                    reader.setScaledSize(size.scaled(largestPreviewSide, largestPreviewSide, Qt::KeepAspectRatio));
                QImage image = reader.read();
                if (!image.isNull()) {
                    content.kind = Kind::image;
                    content.image = image.scaled(600, 430, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                    return content;
                }
            }
        }
    }
    if (looksLikeText(start->bytes)) {
        content.kind = Kind::text;
        content.text = QString::fromUtf8(start->bytes.data(), static_cast<qsizetype>(start->bytes.size()));
    }
    return content;
}

void NativeFilePreview::load() {
    image_->clear();
    text_->clear();
    loading_ = true;
    const std::uint64_t generation = ++generation_;
    QPointer<NativeFilePreview> self = this;
    qtBackgroundRunner()([self, generation, url = url_] {
        Content content = readContent(url);
        QtMainThreadExecutor::shared().post([self, generation, content = std::move(content)] {
            if (self && self->generation_ == generation) self->present(content);
        });
    });
}

void NativeFilePreview::present(const Content& content) {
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
