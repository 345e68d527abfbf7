// Writes a sequence of frames with alpha as one animated WebP file (libwebp's animation encoder).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <vector>

namespace sorvel::AnimatedWebPWriter {

struct Options {
    // 0 repeats for ever; the mascot's movies play once and the view loops them.
    int loopCount = 1;
    bool lossless = false;
    float quality = 88.0f;
};

// All frames must have the size of the first; every frame is shown frameDurationMs milliseconds.
// An empty result means the encoder refused the frames.
QByteArray encode(const std::vector<QImage>& frames, int frameDurationMs, const Options& options = {});
bool write(const QString& path, const std::vector<QImage>& frames, int frameDurationMs, const Options& options = {});

}  // namespace sorvel::AnimatedWebPWriter
