#include "SorvelScanner/SimilarPhotos/SimilarPhotoFinder.h"

#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"
#include "SorvelScanner/SimilarPhotos/FolderWalk.h"
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/PhotoDecoder.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/Statx.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sorvel::SimilarPhotoFinder {

bool hasImageExtension(const FileURL& url) {
    const std::string extension = UnicodeText::lowercased(UnicodeText::decodedForDisplay(url.pathExtension()));
    return std::find(imageExtensions.begin(), imageExtensions.end(), extension) != imageExtensions.end();
}

int distance(uint64_t a, uint64_t b) { return std::popcount(a ^ b); }

std::optional<uint64_t> differenceHash(const Bitmap& image) {
    if (image.isEmpty()) return std::nullopt;
    // Grey of each pixel drawn over black, then averaged over a 9 × 8 grid that ignores the aspect ratio.
    ImageResampler grid(image.width(), image.height(), 9, 8);
    std::vector<std::uint8_t> row(image.bytesPerRow());
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* in = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = in + std::size_t(x) * 4;
            const double grey = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * p[3] / 255.0;
            const auto value = std::uint8_t(std::lround(std::clamp(grey, 0.0, 255.0)));
            std::uint8_t* out = row.data() + std::size_t(x) * 4;
            out[0] = out[1] = out[2] = value;
            out[3] = 255;
        }
        grid.addRow(row.data());
    }
    const Bitmap cells = grid.finish();
    uint64_t hash = 0;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (cells.row(r)[c * 4] > cells.row(r)[(c + 1) * 4]) hash |= uint64_t(1) << (8 * r + c);
        }
    }
    return hash;
}

Bitmap thumbnail(const DuplicateFile& file, std::stop_token stop) {
    checkCancellation(stop);
    const FileIdentity& recorded = file.identity;
    if (!recorded.isRegular() || recorded.links != 1 || recorded.size < 1 || recorded.size > fileByteLimit) {
        throw IdentityError::unavailable();
    }
    UniqueFd fd = VerifiedFile::open(file.url);
    const auto current = VerifiedFile::identityOf(fd.get());
    if (!current || *current != recorded) throw IdentityError::unavailable();

    // One byte more than recorded tells a file that grew from one that did not.
    std::vector<std::uint8_t> bytes(std::size_t(recorded.size) + 1);
    const auto read = VerifiedFile::read(fd.get(), bytes, file.url);
    if (int64_t(read.count) != recorded.size) throw IdentityError::unavailable();
    bytes.resize(read.count);

    auto image = PhotoDecoder::thumbnail(bytes, thumbnailMaxPixelSize, pixelLimit);
    if (!image) throw IdentityError::unavailable();
    if (VerifiedFile::identityAt(file.url) != recorded) throw IdentityError::unavailable();
    checkCancellation(stop);
    return std::move(*image);
}

std::vector<SimilarPhotoPair> pairs(const std::vector<Candidate>& candidates, std::stop_token stop) {
    std::vector<SimilarPhotoPair> found;
    std::vector<bool> used(candidates.size(), false);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) continue;
        checkCancellation(stop);
        std::optional<std::size_t> best;
        int bestDistance = 65;
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            if (used[j]) continue;
            const int d = distance(candidates[i].hash, candidates[j].hash);
            if (!best || d < bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        if (best && bestDistance <= similarBitLimit) {
            found.push_back(SimilarPhotoPair{candidates[i].file, candidates[*best].file, bestDistance});
            used[i] = true;
            used[*best] = true;
        }
    }
    return found;
}

SimilarPhotoAnalysis analyze(const FileURL& folder, const std::vector<std::string>& exclusions, std::stop_token stop) {
    checkCancellation(stop);
    const PathMatcher excluded(exclusions);
    if (DuplicateFinder::isExcluded(folder.path, excluded)) return {};

    const FileIdentity folderIdentity = FileIdentity::read(folder);
    if (!folderIdentity.isDirectory()) throw IdentityError::unavailable();
    const uint64_t device = folderIdentity.device;

    FolderWalk walk(folder, folderIdentity, entryLimit + 1);
    SimilarPhotoAnalysis analysis;
    int64_t skipped = 0;
    int64_t entries = 0;
    std::vector<Candidate> candidates;
    while (auto entry = walk.next()) {
        checkCancellation(stop);
        ++entries;
        if (entries > entryLimit || int64_t(candidates.size()) >= candidateLimit) {
            analysis.limited = true;
            break;
        }
        if (DuplicateFinder::isExcluded(entry->url.path, excluded)) continue;

        const auto record = Statx::at(entry->directoryFd, entry->name);
        if (!record) {
            ++skipped;
            continue;
        }
        const FileIdentity identity = FileIdentity::fromStatx(*record);
        if (identity.isSymbolicLink() || identity.device != device) {
            ++skipped;
            continue;
        }
        if (identity.isDirectory()) {
            // Packages are single items here, as they are to the user.
            if (!DirectoryReader::isPackageName(entry->name)) walk.descend(identity);
            continue;
        }
        if (!hasImageExtension(entry->url)) continue;

        try {
            DuplicateFile file(entry->url, VerifiedFile::identityAt(entry->url));
            const auto hash = differenceHash(thumbnail(file, stop));
            if (!hash) {
                ++skipped;
                continue;
            }
            candidates.push_back(Candidate{std::move(file), *hash});
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            ++skipped;
        }
    }
    analysis.skipped = skipped + walk.errors();
    analysis.inspected = int64_t(candidates.size());
    analysis.pairs = pairs(candidates, stop);
    return analysis;
}

}  // namespace sorvel::SimilarPhotoFinder
