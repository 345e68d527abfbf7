#include "SorvelScanner/SimilarPhotos/ImageResampler.h"

#include <algorithm>
#include <cmath>

namespace sorvel {

ImageResampler::ImageResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : sourceWidth_(std::max(sourceWidth, 1)),
      sourceHeight_(std::max(sourceHeight, 1)),
      targetWidth_(std::max(targetWidth, 1)),
      targetHeight_(std::max(targetHeight, 1)),
      line_(std::size_t(targetWidth_) * 4),
      accumulated_(std::size_t(targetWidth_) * std::size_t(targetHeight_) * 4) {
    makeTaps(sourceWidth_, targetWidth_, columnTaps_, columnFirst_);
    makeTaps(sourceHeight_, targetHeight_, rowTaps_, rowFirst_);
}

// Source cell i spans [i*s, (i+1)*s) in target units (s = target/source); its weight in target
// cell j is the length of the overlap with [j, j+1), so every target cell's weights sum to 1.
void ImageResampler::makeTaps(int source, int target, std::vector<Tap>& taps, std::vector<int>& firstTap) {
    const double scale = double(target) / double(source);
    firstTap.assign(std::size_t(source) + 1, 0);
    taps.reserve(std::size_t(source) + std::size_t(target) + 1);  // each cell boundary adds one tap at most
    for (int i = 0; i < source; ++i) {
        firstTap[std::size_t(i)] = int(taps.size());
        const double begin = i * scale;
        const double end = (i + 1) * scale;
        for (int j = std::min(int(std::floor(begin)), target - 1); j < target && j < end; ++j) {
            const double overlap = std::min(end, double(j + 1)) - std::max(begin, double(j));
            if (overlap > 1e-9) taps.push_back(Tap{j, float(overlap)});
        }
    }
    firstTap[std::size_t(source)] = int(taps.size());
}

void ImageResampler::addRow(const std::uint8_t* rgba) {
    if (nextRow_ >= sourceHeight_) return;
    std::fill(line_.begin(), line_.end(), 0.0f);
    for (int x = 0; x < sourceWidth_; ++x) {
        const std::uint8_t* p = rgba + std::size_t(x) * 4;
        const float alpha = p[3];
        const float opacity = alpha / 255.0f;
        const float r = p[0] * opacity;
        const float g = p[1] * opacity;
        const float b = p[2] * opacity;
        for (int t = columnFirst_[std::size_t(x)]; t < columnFirst_[std::size_t(x) + 1]; ++t) {
            const Tap tap = columnTaps_[std::size_t(t)];
            float* out = line_.data() + std::size_t(tap.target) * 4;
            out[0] += r * tap.weight;
            out[1] += g * tap.weight;
            out[2] += b * tap.weight;
            out[3] += alpha * tap.weight;
        }
    }
    for (int t = rowFirst_[std::size_t(nextRow_)]; t < rowFirst_[std::size_t(nextRow_) + 1]; ++t) {
        const Tap tap = rowTaps_[std::size_t(t)];
        float* out = accumulated_.data() + std::size_t(tap.target) * std::size_t(targetWidth_) * 4;
        for (std::size_t k = 0; k < line_.size(); ++k) out[k] += line_[k] * tap.weight;
    }
    ++nextRow_;
}

Bitmap ImageResampler::finish() const {
    Bitmap image(targetWidth_, targetHeight_);
    std::uint8_t* out = image.data();
    const auto clamp8 = [](float v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    for (std::size_t i = 0; i < accumulated_.size(); i += 4) {
        const float alpha = accumulated_[i + 3];
        if (alpha > 0.0f) {
            const float unpremultiply = 255.0f / alpha;
            out[i] = clamp8(accumulated_[i] * unpremultiply);
            out[i + 1] = clamp8(accumulated_[i + 1] * unpremultiply);
            out[i + 2] = clamp8(accumulated_[i + 2] * unpremultiply);
            out[i + 3] = clamp8(alpha);
        }
    }
    return image;
}

std::pair<int, int> ImageResampler::fittedSize(int width, int height, int maxSide) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width <= maxSide && height <= maxSide) return {width, height};
    if (width >= height) {
        const int shorter = int(std::lround(double(height) * maxSide / width));
        return {maxSide, std::max(shorter, 1)};
    }
    const int shorter = int(std::lround(double(width) * maxSide / height));
    return {std::max(shorter, 1), maxSide};
}

Bitmap ImageResampler::resampled(const Bitmap& image, int targetWidth, int targetHeight) {
    ImageResampler resampler(image.width(), image.height(), targetWidth, targetHeight);
    for (int y = 0; y < image.height(); ++y) resampler.addRow(image.row(y));
    return resampler.finish();
}

}  // namespace sorvel
