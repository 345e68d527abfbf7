/*
 * Runs two background tasks and keeps their results in step: a rendering with its tree and image,
 * and a veil made for that rendering. A request goes out through render(), its result comes back
 * into store(), and changed() raises the revision that observers watch. The veil is started on
 * demand by dimOverlay() and tied to its rendering by a generation number.
 */
#include "SorvelApp/Treemap/TreemapRenderLoader.h"

#include "SorvelApp/Treemap/TreemapOverlays.h"
#include "treemap/TreemapRenderer.h"

namespace sorvel {

namespace {

QImage imageOf(const std::shared_ptr<const RenderedTreemap>& rendering) {
    if (!rendering || !rendering->image || rendering->image->isEmpty()) return {};
    const auto* bitmap = rendering->image.get();
    // Painted pixels are opaque and the rest transparent black, so straight and premultiplied agree.
    // The image reads the bitmap in place and keeps the rendering alive while it does.
    auto* keeper = new std::shared_ptr<const RenderedTreemap>(rendering);
    // The cleanup function runs when the last QImage sharing this data is gone, so copies handed
    // out stay readable after the loader has dropped the rendering.
    return QImage(
        bitmap->data(), bitmap->width(), bitmap->height(), static_cast<qsizetype>(bitmap->bytesPerRow()),
        QImage::Format_RGBA8888_Premultiplied,
        [](void* info) { delete static_cast<std::shared_ptr<const RenderedTreemap>*>(info); }, keeper);
}

}  // namespace

TreemapRenderLoader::TreemapRenderLoader(MainThreadExecutor& executor, BackgroundRunner background, Hooks hooks)
    : hooks_(std::move(hooks)), renderTask_(executor, background), dimTask_(executor, background) {
    if (!hooks_.makeDimOverlay) {
        hooks_.makeDimOverlay = [](const RenderedTreemap& rendering, const NodeStore& store,
                                   const std::set<std::int32_t>& highlight) {
            return TreemapOverlays::makeDimOverlay(rendering.pixelWidth, rendering.pixelHeight, rendering.idBuffer,
                                                   store, highlight);
        };
    }
}

void TreemapRenderLoader::render(Request request) {
    ++renderGeneration_;
    // Taken before the request is moved into the job, because store() needs the tree the rendering
    // was drawn from.
    const std::shared_ptr<const NodeStore> tree = request.store;
    renderTask_.start<std::shared_ptr<const RenderedTreemap>>(
        [request = std::move(request)](std::stop_token) -> std::shared_ptr<const RenderedTreemap> {
            // A null result is stored too, and drops the shown rendering.
            if (!request.store) return nullptr;
            const TreemapRenderer renderer{request.options};
            auto rendering = renderer.render(*request.store, request.root, request.pointSize, request.scale,
                                             request.mode, request.kindColors, request.defaultColor);
            if (!rendering) return nullptr;
            return std::make_shared<const RenderedTreemap>(std::move(*rendering));
        },
        [this, tree](std::shared_ptr<const RenderedTreemap> rendering) { store(std::move(rendering), tree); });
}

void TreemapRenderLoader::store(std::shared_ptr<const RenderedTreemap> rendering,
                                std::shared_ptr<const NodeStore> tree) {
    dimTask_.cancel();
    renderedImage_ = imageOf(rendering);
    // A rendering without a usable image counts as none, and its tree goes with it. The image is
    // made first because the pointer is moved from here.
    rendered_ = renderedImage_.isNull() ? nullptr : std::move(rendering);
    renderedStore_ = rendered_ ? std::move(tree) : nullptr;
    // Raised for an empty result as well, so a veil of the earlier rendering no longer matches.
    ++renderedGeneration_;
    changed();
}

void TreemapRenderLoader::clear() {
    renderTask_.cancel();
    dimTask_.cancel();
    rendered_.reset();
    renderedStore_.reset();
    renderedImage_ = QImage();
    // The generation stays as it was, so without this reset dimOverlay() could still return the
    // old veil.
    dim_ = {};
    changed();
}

std::optional<QImage> TreemapRenderLoader::dimOverlay(const std::set<std::int32_t>& highlight) {
    // A fresh dim_ has no highlight at all, so it does not match even an empty set at generation
    // 0.
    if (dim_.generation == renderedGeneration_ && dim_.highlight == highlight) return dim_.image;
    if (!rendered_ || !renderedStore_) return std::nullopt;

    // The key is written before the task starts, so repaints while it runs match above and do not
    // start another.
    dim_ = {renderedGeneration_, highlight, std::nullopt};
    // The job holds its own references, so the rendering and tree outlive a replacement on the
    // main thread.
    dimTask_.start<std::optional<QImage>>(
        [rendering = rendered_, tree = renderedStore_, highlight, make = hooks_.makeDimOverlay](std::stop_token) {
            return make(*rendering, *tree, highlight);
        },
        [this](std::optional<QImage> image) {
            // A failed veil stays failed for its rendering and highlight, so drawing does not ask again.
            dim_.image = std::move(image);
            changed();
        });
    return std::nullopt;
}

}  // namespace sorvel
