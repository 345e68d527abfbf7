// Scales an RGBA image, fed one row at a time, to another size by area averaging (alpha-weighted).
#pragma once

#include "platform/Bitmap.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sorvel {

class ImageResampler {
public:
    // Every size at least 1. Each target pixel is the average of the source area it covers,
    // so the same code shrinks a photo to a thumbnail and stretches a tiny image over a grid.
    ImageResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // The next source row, top first: sourceWidth pixels of straight-alpha RGBA8.
    void addRow(const std::uint8_t* rgba);
    int rowsAdded() const { return nextRow_; }
    // The target image; rows never added count as transparent.
    Bitmap finish() const;

    // The size with the longer side at most maxSide and the aspect kept; never larger than given.
    static std::pair<int, int> fittedSize(int width, int height, int maxSide);

    // A whole image at once.
    static Bitmap resampled(const Bitmap& image, int targetWidth, int targetHeight);

private:
    struct Tap {
        int target;
        float weight;
    };
    static void makeTaps(int source, int target, std::vector<Tap>& taps, std::vector<int>& firstTap);

    int sourceWidth_;
    int sourceHeight_;
    int targetWidth_;
    int targetHeight_;
    int nextRow_ = 0;
    std::vector<Tap> columnTaps_;
    std::vector<int> columnFirst_;  // sourceWidth_ + 1 offsets into columnTaps_
    std::vector<Tap> rowTaps_;
    std::vector<int> rowFirst_;
    std::vector<float> line_;  // one source row spread over the target columns
    std::vector<float> accumulated_;  // premultiplied red, green, blue and alpha per target pixel
};

}  // namespace sorvel
