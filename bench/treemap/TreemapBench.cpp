// Layout and cushion rendering time of a generated scan tree of a million nodes at 2000 x 1400 pixels.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

#include "model/NodeStore.h"
#include "treemap/TreemapLayout.h"
#include "treemap/TreemapRenderer.h"

using namespace sorvel;

namespace {

// Times the treemap on a generated tree and checks that threads don't change the picture. main
// fills a NodeStore through generate, then in each run times the layout alone with a sink that
// only counts, followed by a full render with the default threads, with one thread and in flat
// style. Each variant collects its samples in a Timing, and the medians are printed at the end. A
// last pair of renders, one thread against the default, decides the exit code.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Breadth first, 20 entries per folder, about one in ten a folder, file sizes spread over many
// orders of magnitude; kinds spread over 60 colours.
void generate(NodeStore& store, std::int64_t target) {
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<int> entryKind(0, 9);
    std::lognormal_distribution<double> fileSize(9.0, 2.5);
    store.reserveCapacity(target);
    std::deque<NodeID> folders{store.addNode(invalidNodeID, "/Volumes/Big", 4096, 4096, FileFlags::directory)};
    char name[16];
    unsigned serial = 0;
    while (!folders.empty() && store.count() < target) {
        const NodeID parent = folders.front();
        folders.pop_front();
        for (int i = 0; i < 20 && store.count() < target; ++i) {
            const bool folder = entryKind(random) == 0;
            // The letter, seven digits and the terminator take 9 of the 16 bytes; the modulo keeps
            // the number from growing past seven digits.
            std::snprintf(name, sizeof name, "%c%07u", folder ? 'd' : 'f', serial++ % 10'000'000u);
            const std::int64_t size = folder ? 4096 : std::int64_t(fileSize(random));
            // The second size is rounded up to whole blocks of 4096: 4097 bytes become 8192, 1
            // becomes 4096 and 0 stays 0.
            const NodeID id = store.addNode(parent, name, size, (size + 4095) / 4096 * 4096,
                                            folder ? FileFlags::directory : FileFlags());
            if (folder) folders.push_back(id);
        }
        // Twenty entries can turn out to be all files, which would empty the queue before the
        // target is reached. The same folder then takes another twenty.
        if (folders.empty()) folders.push_back(parent);
    }
    store.finalize();
    // Kinds run from 0 to 60, matching the 61 colours main builds: id 59 gets 60, id 60 gets 1 and
    // id 61 gets 0. Change both together.
    for (NodeID id = 0; id < store.count(); ++id) store.setKind(id, id % 61 == 0 ? 0 : 1 + int(id % 60));
}

class CountingSink : public TreemapTileSink {
public:
    void fillTile(const TreemapTile&) override { ++tiles; }
    std::int64_t tiles = 0;
};

// Sorts its own copy, so the caller's samples keep their order. Seven values give the fourth
// smallest, and an even count the upper of the middle two. The list must not be empty, which main
// ensures by making at least one run.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// User and system time of the whole process, all threads together, so a render on several threads
// can show more processor time than wall time.
double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Timing {
    std::vector<double> wall;
    std::vector<double> cpu;
};

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t nodes = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 1'000'000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    NodeStore store;
    generate(store, nodes);

    std::vector<ColorRGB8> colors;
    for (int kind = 0; kind <= 60; ++kind)
        colors.push_back(ColorRGB8{std::uint8_t(40 + kind * 3), std::uint8_t(200 - kind * 2), std::uint8_t(90 + kind)});
    const ColorRGB8 defaultColor{160, 160, 160};
    // The headless mode's cushion options at 1000 x 700 points, 2 pixels per point.
    const TreemapRenderer renderer{TreemapOptions{1.0, 0.5, 0.8, 0.18, false, false, ColorRGB8{0xEE, 0xED, 0xFD}}};
    TreemapRenderer onePass = renderer;
    onePass.threadCount = 1;
    TreemapRenderer flat = renderer;
    flat.options.flat = true;
    const TreemapSize pointSize{1000, 700};
    const double scale = 2;

    Timing layoutTiming, renderTiming, onePassTiming, flatTiming;
    std::int64_t tiles = 0;
    std::int64_t painted = 0;
    // Both clocks are read again before the check and the return, so freeing the image isn't part
    // of the measured time.
    auto timeRender = [&](const TreemapRenderer& r, Timing& timing) {
        const double cpuStart = cpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        auto map = r.render(store, store.root(), pointSize, scale, SizeMode::physical, colors, defaultColor);
        timing.wall.push_back(millisecondsSince(start));
        timing.cpu.push_back(cpuMilliseconds() - cpuStart);
        if (!map) {
            std::fprintf(stderr, "render returned nothing\n");
            std::exit(1);
        }
        return map;
    };
    for (int run = 0; run < runs; ++run) {
        // Layout alone, on one thread: the same pass with the painting left out.
        const double cpuStart = cpuMilliseconds();
        const auto layoutStart = std::chrono::steady_clock::now();
        CountingSink sink;
        std::vector<TreemapLabel> labels;
        TreemapLayout layout(store, store.root(), SizeMode::physical, scale, renderer.options, sink, labels);
        CushionSurface surface;
        // The ridges and the rectangle below cover the same pixels as the full render: 1000 x 700
        // points at scale 2 are 2000 x 1400. A change to pointSize or scale has to be repeated
        // here.
        surface.addRidgeX(0, 2000, 0.5);
        surface.addRidgeY(0, 1400, 0.5);
        layout.layoutChildren(store.root(), PixelRect{0, 0, 2000, 1400}, surface, 0.5 * 0.8);
        layoutTiming.wall.push_back(millisecondsSince(layoutStart));
        layoutTiming.cpu.push_back(cpuMilliseconds() - cpuStart);
        tiles = sink.tiles;

        // The whole rendering as the headless mode makes it: layout, painting and the image.
        const auto map = timeRender(renderer, renderTiming);
        painted = std::count_if(map->idBuffer.begin(), map->idBuffer.end(), [](std::int32_t id) { return id >= 0; });
        timeRender(onePass, onePassTiming);
        timeRender(flat, flatTiming);
    }

    rusage usage{};
    // Read before the two comparison renders, which hold two images at once and could raise the
    // peak. It still includes generating the tree.
    getrusage(RUSAGE_SELF, &usage);

    // Bands rendered side by side must give exactly the image of one pass.
    const auto single = onePass.render(store, store.root(), pointSize, scale, SizeMode::physical, colors, defaultColor);
    const auto banded =
        renderer.render(store, store.root(), pointSize, scale, SizeMode::physical, colors, defaultColor);
    // A render that returned nothing counts as a difference, even if both did, so the program then
    // prints NO and exits with 1.
    const bool identical = single && banded && *single == *banded;

    std::printf("nodes %" PRId64 "\n", store.count());
    std::printf("layout_ms %.1f\n", median(layoutTiming.wall));
    std::printf("render_ms %.1f\n", median(renderTiming.wall));
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    std::printf("tiles %" PRId64 "\n", tiles);
    std::printf("painted_pixels %" PRId64 "\n", painted);
    std::printf("render_cpu_ms %.1f\n", median(renderTiming.cpu));
    std::printf("render_one_thread_ms %.1f\n", median(onePassTiming.wall));
    std::printf("render_flat_ms %.1f\n", median(flatTiming.wall));
    std::printf("threads_match_one_pass %s\n", identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
