/*
 * Encodes images of equal size as one animated WebP in memory and, for `write`, puts the bytes
 * into a file. Any failure while encoding gives an empty array, which `write` takes as the sign to
 * leave the file alone.
 */
#include "AnimatedWebPWriter.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

namespace sorvel::AnimatedWebPWriter {

QByteArray encode(const std::vector<QImage>& frames, int frameDurationMs, const Options& options) {
    if (frames.empty() || frameDurationMs <= 0) return {};
    const QSize size = frames.front().size();
    WebPAnimEncoderOptions encoderOptions;
    if (!WebPAnimEncoderOptionsInit(&encoderOptions)) return {};
    encoderOptions.anim_params.loop_count = options.loopCount;
    encoderOptions.anim_params.bgcolor = 0x00000000;
    std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
        WebPAnimEncoderNew(size.width(), size.height(), &encoderOptions), &WebPAnimEncoderDelete);
    if (!encoder) return {};

    WebPConfig config;
    if (!WebPConfigInit(&config)) return {};
    config.lossless = options.lossless ? 1 : 0;
    config.quality = options.quality;
    config.alpha_quality = 100;
    config.method = 5;
    config.exact = 0;

    int timestamp = 0;
    for (const QImage& source : frames) {
        if (source.size() != size) return {};
        // The import below reads bytes in R, G, B, A order, whatever format the source has; the
        // row length is passed because rows may be padded.
        const QImage frame = source.convertToFormat(QImage::Format_RGBA8888);
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return {};
        picture.use_argb = 1;
        picture.width = size.width();
        picture.height = size.height();
        const bool imported =
            WebPPictureImportRGBA(&picture, frame.constBits(), static_cast<int>(frame.bytesPerLine()));
        const bool added = imported && WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config);
        // Freed before the result is looked at, so a failed frame does not leak its pixels.
        WebPPictureFree(&picture);
        if (!added) return {};
        timestamp += frameDurationMs;
    }
    // The call without a picture marks the end of the last frame. Three frames of 40 ms start at
    // 0, 40 and 80, and this passes 120.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr)) return {};
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data)) return {};
    // Copies the bytes, because `WebPDataClear` frees the encoder's buffer.
    QByteArray result(reinterpret_cast<const char*>(data.bytes), static_cast<qsizetype>(data.size));
    WebPDataClear(&data);
    return result;
}

bool write(const QString& path, const std::vector<QImage>& frames, int frameDurationMs, const Options& options) {
    const QByteArray bytes = encode(frames, frameDurationMs, options);
    if (bytes.isEmpty()) return false;
    // `QSaveFile` writes to a temporary file and replaces `path` only on `commit`, which returns
    // false if the write failed; an older file then stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

}  // namespace sorvel::AnimatedWebPWriter
