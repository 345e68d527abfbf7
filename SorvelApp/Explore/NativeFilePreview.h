// The preview sheet's content for one file: an image or the start of a text file drawn in the panel,
// anything else (folders, PDFs, other documents, missing files) as its icon, name and facts.
#pragma once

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
    enum class Kind { image, text, other };

    // Files above this many bytes are not decoded as images; text shows at most its first textLimit bytes.
    static constexpr std::int64_t imageLimit = 64 << 20;
    static constexpr std::int64_t textLimit = 256 << 10;

    explicit NativeFilePreview(FileURL url, QWidget* parent = nullptr);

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
    struct Content {
        Kind kind = Kind::other;
        QImage image;
        QString text;
    };
    static Content readContent(const FileURL& url);
    void load();
    void present(const Content& content);

    FileURL url_;
    Kind kind_ = Kind::other;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    QStackedWidget* stack_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QLabel* icon_;
    Text* name_;
    Text* facts_;
    QWidget* other_;
};

}  // namespace sorvel
