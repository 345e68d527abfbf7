#include "SorvelApp/Explore/FilePreviewLoader.h"

#include "SorvelApp/Explore/Logic/PreviewFile.h"
#include "platform/UnicodeText.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>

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

FilePreviewLoader::FilePreviewLoader(MainThreadExecutor& executor, BackgroundRunner background)
    : task_(executor, std::move(background)) {}

void FilePreviewLoader::load(const FileURL& url) {
    url_ = url;
    content_.reset();
    task_.start<Content>([url](std::stop_token) { return read(url); },
                         [this](Content content) {
                             content_ = std::move(content);
                             revision.set(revision.get() + 1);
                         },
                         // A file that could not be read shows by its facts.
                         [this](std::exception_ptr) {
                             content_ = Content{};
                             revision.set(revision.get() + 1);
                         });
}

// What the panel shows for one file, worked out away from the main thread: the size is known before
// anything is read, only the start of the file is read to decide, and the whole file only for an image.
FilePreviewLoader::Content FilePreviewLoader::read(const FileURL& url) {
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

}  // namespace sorvel
