// Renders the treemap and its highlight veil off the main thread and keeps the latest of each, with the tree it
// was drawn from. Made with the Files screen's other controllers and handed to the treemap view, which asks for
// renderings and draws what is stored here. A newer request supersedes the running one.
#pragma once

#include "file_kinds/ColorRGB8.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "model/SizeMode.h"
#include "platform/LatestTask.h"
#include "platform/Published.h"
#include "treemap/RenderedTreemap.h"
#include "treemap/TreemapGeometry.h"
#include "treemap/TreemapOptions.h"

#include <QtGui/QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace sorvel {

class TreemapRenderLoader {
public:
    struct Request {
        std::shared_ptr<const NodeStore> store;
        NodeID root = invalidNodeID;
        TreemapSize pointSize;
        double scale = 1;
        SizeMode mode = SizeMode::physical;
        std::vector<ColorRGB8> kindColors;
        ColorRGB8 defaultColor;
        TreemapOptions options;
    };
    using DimOverlayMaker = std::function<std::optional<QImage>(
        const RenderedTreemap& rendering, const NodeStore& store, const std::set<std::int32_t>& highlight)>;
    struct Hooks {
        // Makes the veil; the overlays' own by default.
        DimOverlayMaker makeDimOverlay;
    };

    TreemapRenderLoader(MainThreadExecutor& executor, BackgroundRunner background, Hooks hooks = {});

    // Counts what was stored (a rendering, a veil, or the rendering dropped), on the main thread; written here only.
    Published<std::uint64_t> revision{0};

    // Starts a rendering; its result replaces the shown one unless a later request or clear() came first.
    void render(Request request);
    // Drops the shown rendering and the one being made.
    void clear();

    // The veil for the shown rendering and this highlight; starts making it when it is neither made nor being
    // made. None meanwhile, and for good once making it failed.
    std::optional<QImage> dimOverlay(const std::set<std::int32_t>& highlight);

    const RenderedTreemap* rendered() const { return rendered_.get(); }
    // The rendering's pixels, read in place; null without a rendering.
    const QImage& renderedImage() const { return renderedImage_; }
    // Renderings started, and renderings stored.
    std::int64_t renderGeneration() const { return renderGeneration_; }
    std::int64_t renderedGeneration() const { return renderedGeneration_; }

private:
    struct Dim {
        std::int64_t generation = 0;
        std::optional<std::set<std::int32_t>> highlight;
        std::optional<QImage> image;
    };

    void store(std::shared_ptr<const RenderedTreemap> rendering, std::shared_ptr<const NodeStore> tree);
    void changed() { revision.set(revision.get() + 1); }

    Hooks hooks_;
    LatestTask renderTask_;
    LatestTask dimTask_;
    std::shared_ptr<const RenderedTreemap> rendered_;
    std::shared_ptr<const NodeStore> renderedStore_;
    QImage renderedImage_;
    std::int64_t renderGeneration_ = 0;
    std::int64_t renderedGeneration_ = 0;
    Dim dim_;
};

}  // namespace sorvel
