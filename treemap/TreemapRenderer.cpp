#include "treemap/TreemapRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "platform/HugePages.h"
#include "treemap/CushionSurface.h"
#include "treemap/TreemapLayout.h"
#include "treemap/TreemapPainter.h"

namespace sorvel {

namespace {

// Beyond this a rendering is refused rather than attempted (about 2 GiB of buffers).
constexpr double largestPixelCount = double(1 << 28);
// Below this many pixels, or rows per band, another thread costs more than it saves.
constexpr std::size_t smallestParallelImage = 1 << 16;
constexpr int smallestBand = 32;
constexpr int mostThreads = 8;

std::optional<int> pixelLength(double points, double scale) {
    const double pixels = std::round(points * scale);
    if (!(pixels >= 1) || pixels > largestPixelCount) return std::nullopt;
    return int(pixels);
}

int bandCount(int requested, const TreemapOptions& options, int width, int height) {
    // Labels come out in layout order from one pass, so the flat style is laid out in one piece.
    if (options.flat) return 1;
    if (requested > 0) return std::min(requested, height);
    if (std::size_t(width) * std::size_t(height) < smallestParallelImage) return 1;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(height / smallestBand, 1, std::min(cores, mostThreads));
}

}  // namespace

std::optional<RenderedTreemap> TreemapRenderer::render(const NodeStore& store, std::int32_t root,
                                                       TreemapSize pointSize, double scale, SizeMode mode,
                                                       const std::vector<ColorRGB8>& kindColors,
                                                       ColorRGB8 defaultColor) const {
    const auto width = pixelLength(pointSize.width, scale);
    const auto height = pixelLength(pointSize.height, scale);
    if (!width || !height || double(*width) * double(*height) > largestPixelCount) return std::nullopt;
    if (root < 0 || root >= store.count()) return std::nullopt;
    if (store.aggregatedSize(root, mode) < 1) return std::nullopt;

    try {
        RenderedTreemap result;
        Bitmap pixels(*width, *height);
        const std::size_t pixelCount = std::size_t(*width) * std::size_t(*height);
        result.idBuffer.reserve(pixelCount);
        adviseHugePages(result.idBuffer.data(), pixelCount * sizeof(std::int32_t));
        result.idBuffer.assign(pixelCount, -1);

        CushionSurface rootSurface;
        rootSurface.addRidgeX(0, *width, options.cushionHeight);
        rootSurface.addRidgeY(0, *height, options.cushionHeight);
        const PixelRect whole{0, 0, double(*width), double(*height)};
        const double childHeight = options.cushionHeight * options.cushionScale;

        bool laidOut = false;
        if (!(options.minimumRectSide > std::min(*width, *height))) {
            const int bands = bandCount(threadCount, options, *width, *height);
            if (bands == 1) {
                TreemapPainter painter(store, root, options, scale, kindColors, defaultColor, pixels,
                                       result.idBuffer);
                TreemapLayout layout(store, root, mode, scale, options, painter, result.labels);
                laidOut = layout.layoutChildren(root, whole, rootSurface, childHeight);
            } else {
                // Each band lays out only the tiles that reach its rows and writes only those rows;
                // every pixel therefore sees the same tiles in the same order as in one pass.
                std::vector<std::exception_ptr> failures(static_cast<std::size_t>(bands));
                std::vector<char> bandLaidOut(static_cast<std::size_t>(bands), 0);
                auto paintBand = [&](int band) {
                    try {
                        const int top = int(std::int64_t(*height) * band / bands);
                        const int bottom = int(std::int64_t(*height) * (band + 1) / bands);
                        std::vector<TreemapLabel> noLabels;
                        TreemapPainter painter(store, root, options, scale, kindColors, defaultColor, pixels,
                                               result.idBuffer);
                        painter.limitToRows(top, bottom);
                        TreemapLayout layout(store, root, mode, scale, options, painter, noLabels);
                        layout.limitToRows(top, bottom);
                        bandLaidOut[std::size_t(band)] = layout.layoutChildren(root, whole, rootSurface, childHeight);
                    } catch (...) {
                        failures[std::size_t(band)] = std::current_exception();
                    }
                };
                {
                    std::vector<std::jthread> workers;
                    workers.reserve(std::size_t(bands - 1));
                    for (int band = 1; band < bands; ++band) workers.emplace_back(paintBand, band);
                    paintBand(0);
                }
                for (const auto& failure : failures)
                    if (failure) std::rethrow_exception(failure);
                laidOut = bandLaidOut[0] != 0;
            }
        }
        if (!laidOut) {
            TreemapPainter painter(store, root, options, scale, kindColors, defaultColor, pixels, result.idBuffer);
            painter.paint(root, painter.kindColorOrDefault(root), whole, rootSurface);
        }

        result.image = std::make_shared<const Bitmap>(std::move(pixels));
        result.pixelWidth = *width;
        result.pixelHeight = *height;
        result.scale = scale;
        return result;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread could be started
    }
}

}  // namespace sorvel
