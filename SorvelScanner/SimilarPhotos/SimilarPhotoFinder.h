// Looks through one folder for pairs of photos that look alike, by a 64-bit difference hash of each.
#pragma once

#include "SorvelScanner/Duplicates/DuplicateFile.h"
#include "SorvelScanner/SimilarPhotos/SimilarPhotoAnalysis.h"
#include "platform/Bitmap.h"
#include "platform/FileURL.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::SimilarPhotoFinder {

constexpr int64_t entryLimit = 20000;  // folder entries the walk looks at
constexpr int64_t candidateLimit = 250;  // images hashed in one analysis
constexpr int64_t fileByteLimit = 33'554'432;  // largest image file read
constexpr int thumbnailMaxPixelSize = 512;
constexpr int64_t pixelLimit = 100'000'000;  // width times height
constexpr int similarBitLimit = 6;

// Compared with the lower-cased path extension; contents are not sniffed.
constexpr std::array<std::string_view, 7> imageExtensions{"jpg", "jpeg", "png", "heic", "tif", "tiff", "webp"};
bool hasImageExtension(const FileURL& url);

// An image of the walk and its hash.
struct Candidate {
    DuplicateFile file;
    uint64_t hash = 0;
};

// Walks `folder` (hidden entries, package contents, links and other devices left out) and pairs
// alike images. Throws CancellationError, the IdentityError of reading the folder's identity, or
// IdentityError::unavailable when it is not a directory or cannot be listed. An excluded folder
// gives an empty result.
SimilarPhotoAnalysis analyze(const FileURL& folder, const std::vector<std::string>& exclusions,
                             std::stop_token stop = {});

// The picture of `file`, upright, longer side at most 512 pixels, from verified contents.
// Throws IdentityError::unavailable when the file is not the recorded single-link regular file of
// 1 byte to 32 MiB or cannot be decoded within the pixel limit; the errors of the path walk, of the
// read and of the closing identity read; CancellationError.
Bitmap thumbnail(const DuplicateFile& file, std::stop_token stop = {});

// Bits in which two hashes differ.
int distance(uint64_t a, uint64_t b);

// Bit 8r+c is set when grey cell (r, c) of the image drawn over 9 × 8 cells is brighter than
// cell (r, c+1). Nothing for an empty image.
std::optional<uint64_t> differenceHash(const Bitmap& image);

// Each unpaired candidate, in order, with its nearest unpaired later one (earlier on ties) when
// their hashes differ in at most 6 bits. Throws CancellationError.
std::vector<SimilarPhotoPair> pairs(const std::vector<Candidate>& candidates, std::stop_token stop = {});

}  // namespace sorvel::SimilarPhotoFinder
