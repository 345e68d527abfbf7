#include "treemap/TreemapRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "treemap/CushionSurface.h"
#include "treemap/TreemapLayout.h"
#include "treemap/TreemapPainter.h"

namespace sorvel {

namespace {

// Beyond this a rendering is refused rather than attempted (about 2 GiB of buffers).
constexpr double largestPixelCount = double(1 << 28);
// Below this many pixels another thread costs more than it saves.
constexpr std::size_t smallestParallelImage = 1 << 16;
constexpr int mostThreads = 8;
constexpr int mostRequestedThreads = 64;
// Several bands per thread even out bands of unequal work; each band repeats the few tiles above it.
constexpr int bandsPerThread = 4;
constexpr int smallestBand = 8;

std::optional<int> pixelLength(double points, double scale) {
    const double pixels = std::round(points * scale);
    if (!(pixels >= 1) || pixels > largestPixelCount) return std::nullopt;
    return int(pixels);
}

int threadsFor(int requested, const TreemapOptions& options, int width, int height) {
    // Labels come out in layout order from one pass, so the flat style is laid out in one piece.
    if (options.flat) return 1;
    if (requested > 0) return std::min({requested, mostRequestedThreads, height});
    if (std::size_t(width) * std::size_t(height) < smallestParallelImage) return 1;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(height / smallestBand, 1, std::min(cores, mostThreads));
}

struct Rendering {
    const NodeStore& store;
    std::int32_t root;
    SizeMode mode;
    double scale;
    const TreemapOptions& options;
    const std::vector<ColorRGB8>& kindColors;
    ColorRGB8 defaultColor;
    Bitmap& pixels;
    NodeIDBuffer& ids;
    PixelRect whole;
    CushionSurface rootSurface;
    double childHeight;

    TreemapPainter painter() const {
        return TreemapPainter(store, root, options, scale, kindColors, defaultColor, pixels, ids);
    }

    // The whole image in one pass, labels included; false when the root has nothing to lay out.
    bool layOut(std::vector<TreemapLabel>& labels) const {
        TreemapPainter onePainter = painter();
        TreemapLayout layout(store, root, mode, scale, options, onePainter, labels);
        return layout.layoutChildren(root, whole, rootSurface, childHeight);
    }

    // Horizontal bands laid out side by side. Each band lays out only the tiles that reach its
    // rows and writes only those rows, so every pixel sees the same tiles in the same order as
    // in one pass.
    bool layOutInBands(int threads) const {
        const int height = pixels.height();
        const int bands = std::min(height, threads * bandsPerThread);
        std::atomic<int> nextBand{0};
        std::atomic<bool> laidOut{false};
        std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
        auto work = [&](int worker) {
            try {
                std::vector<TreemapLabel> noLabels;
                for (int band = nextBand++; band < bands; band = nextBand++) {
                    const int top = int(std::int64_t(height) * band / bands);
                    const int bottom = int(std::int64_t(height) * (band + 1) / bands);
                    TreemapPainter bandPainter = painter();
                    bandPainter.limitToRows(top, bottom);
                    TreemapLayout layout(store, root, mode, scale, options, bandPainter, noLabels);
                    layout.limitToRows(top, bottom);
                    if (layout.layoutChildren(root, whole, rootSurface, childHeight)) laidOut = true;
                }
            } catch (...) {
                failures[std::size_t(worker)] = std::current_exception();
                nextBand = bands;
            }
        };
        {
            std::vector<std::jthread> workers;
            workers.reserve(std::size_t(threads - 1));
            for (int worker = 1; worker < threads; ++worker) workers.emplace_back(work, worker);
            work(0);
        }
        for (const auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return laidOut;
    }
};

}  // namespace

std::optional<RenderedTreemap> TreemapRenderer::render(const NodeStore& store, std::int32_t root, TreemapSize pointSize,
                                                       double scale, SizeMode mode,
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
        result.idBuffer.assign(std::size_t(*width) * std::size_t(*height), -1);

        CushionSurface rootSurface;
        rootSurface.addRidgeX(0, *width, options.cushionHeight);
        rootSurface.addRidgeY(0, *height, options.cushionHeight);
        const Rendering rendering{store,
                                  root,
                                  mode,
                                  scale,
                                  options,
                                  kindColors,
                                  defaultColor,
                                  pixels,
                                  result.idBuffer,
                                  PixelRect{0, 0, double(*width), double(*height)},
                                  rootSurface,
                                  options.cushionHeight * options.cushionScale};

        bool laidOut = false;
        if (!(options.minimumRectSide > std::min(*width, *height))) {
            const int threads = threadsFor(threadCount, options, *width, *height);
            laidOut = threads == 1 ? rendering.layOut(result.labels) : rendering.layOutInBands(threads);
        }
        if (!laidOut) {
            // The root tile: the root's own kind colour over the whole image.
            TreemapPainter painter = rendering.painter();
            painter.paint(root, painter.kindColorOrDefault(root), rendering.whole, rootSurface);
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
