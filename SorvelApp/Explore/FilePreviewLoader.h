// The preview sheet's file, read and decoded off the main thread one file at a time: an image, the start of a
// text file, or neither. Made by the frame's catalogue with the Files screen's other controllers; the preview
// panel draws what it read.
#pragma once

#include "platform/LatestTask.h"
#include "platform/FileURL.h"
#include "platform/Published.h"

#include <QtGui/QImage>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace sorvel {

class FilePreviewLoader {
public:
    enum class Kind { image, text, other };
    struct Content {
        Kind kind = Kind::other;
        QImage image;
        QString text;
    };

    // Files above this many bytes are not decoded as images; text shows at most its first textLimit bytes.
    static constexpr std::int64_t imageLimit = 64 << 20;
    static constexpr std::int64_t textLimit = 256 << 10;

    FilePreviewLoader(MainThreadExecutor& executor, BackgroundRunner background);

    // Starts reading `url`; what was read for an earlier file is dropped.
    void load(const FileURL& url);
    const FileURL& url() const { return url_; }
    // Of the file last asked for, once read.
    const std::optional<Content>& content() const { return content_; }

    // Counts the files read, on the main thread; written here only.
    Published<std::uint64_t> revision{0};

    // What the panel shows for one file, worked out away from the main thread.
    static Content read(const FileURL& url);

private:
    LatestTask task_;
    FileURL url_;
    std::optional<Content> content_;
};

}  // namespace sorvel
