// The preview sheet's content for one file: an image or the start of a text file drawn in the panel,
// anything else (folders, PDFs, other documents, missing files) as its icon, name and facts. The file is read by
// the loader the screen hands it, which outlives it.
#pragma once

#include "SorvelApp/Explore/FilePreviewLoader.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/FileURL.h"

#include <QtGui/QImage>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace sorvel {

class Text;

class NativeFilePreview : public View {
    Q_OBJECT

public:
    using Kind = FilePreviewLoader::Kind;
    static constexpr std::int64_t textLimit = FilePreviewLoader::textLimit;

    NativeFilePreview(FileURL url, FilePreviewLoader& loader, QWidget* parent = nullptr);

    // Shows another file in place of the current one.
    void setURL(FileURL url);
    const FileURL& url() const { return url_; }
    Kind kind() const { return kind_; }
    // The file is being read and decoded off the main thread; loaded() follows.
    bool isLoading() const { return loading_; }

    QLabel* imageView() const { return image_; }
    QPlainTextEdit* textView() const { return text_; }
    Text* nameText() const { return name_; }
    Text* factsText() const { return facts_; }

signals:
    void loaded();

private:
    void load();
    void present(const FilePreviewLoader::Content& content);

    FilePreviewLoader& loader_;
    FileURL url_;
    Kind kind_ = Kind::other;
    bool loading_ = false;
    QStackedWidget* stack_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QLabel* icon_;
    Text* name_;
    Text* facts_;
    QWidget* other_;
};

}  // namespace sorvel
