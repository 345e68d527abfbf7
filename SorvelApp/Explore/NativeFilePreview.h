// The preview sheet's content for one file: an image or the start of a text file drawn in the panel,
// anything else (folders, PDFs, other documents, missing files) as its icon, name and facts.
#pragma once

#include "SorvelApp/Toolkit/View.h"
#include "platform/FileURL.h"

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

    QLabel* imageView() const { return image_; }
    QPlainTextEdit* textView() const { return text_; }
    Text* nameText() const { return name_; }
    Text* factsText() const { return facts_; }

private:
    void load();

    FileURL url_;
    Kind kind_ = Kind::other;
    QStackedWidget* stack_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QLabel* icon_;
    Text* name_;
    Text* facts_;
    QWidget* other_;
};

}  // namespace sorvel
