// Name-filter sweep over a generated tree of a million nodes, and the rows of a folder of 100,000
// children built for each outline order, with the CPU time of all the process's threads beside the wall time.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "SorvelApp/Explore/Logic/ExploreNameFilter.h"
#include "SorvelApp/Explore/Logic/OutlineDataSource.h"
#include "model/NodeStore.h"

using namespace sorvel;

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One folder of `wide` files under the root, then breadth first 20 entries per folder, one in ten a
// folder; one name in 40 carries accents.
std::shared_ptr<NodeStore> generate(std::int64_t target, int wide, NodeID& wideFolder) {
    // The folder queue below starts with the root only and never receives wideFolder, so that
    // folder keeps exactly `wide` children while the root gets 20 more entries beside it.
    auto store = std::make_shared<NodeStore>();
    // A fixed seed gives the same tree on each run with the same standard library, so figures can
    // be compared. The distributions may draw differently in another library.
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<int> entryKind(0, 9);
    std::lognormal_distribution<double> fileSize(9.0, 2.5);
    store->reserveCapacity(target);
    const NodeID root = store->addNode(invalidNodeID, "/Volumes/Big", 4096, 4096, FileFlags::directory);
    wideFolder = store->addNode(root, "Wide", 4096, 4096, FileFlags::directory);
    char name[40];
    unsigned serial = 0;
    for (int i = 0; i < wide; ++i) {
        std::snprintf(name, sizeof name, "Photo %06d.jpg", i);
        const auto size = std::int64_t(fileSize(random));
        // The second size is the first rounded up to whole 4096-byte blocks: 5000 becomes (5000 +
        // 4095) / 4096 = 2 blocks, so 8192.
        store->addNode(wideFolder, name, size, (size + 4095) / 4096 * 4096, FileFlags());
    }
    std::deque<NodeID> folders{root};
    while (!folders.empty() && store->count() < target) {
        const NodeID parent = folders.front();
        folders.pop_front();
        for (int i = 0; i < 20 && store->count() < target; ++i) {
            const bool folder = entryKind(random) == 0;
            const unsigned n = serial++;
            // The serial number decides this before the folder test, so entries 0, 40, 80 and so
            // on get the accented .pdf name even when they are folders. The escaped bytes are é in
            // UTF-8.
            if (n % 40 == 0)
                std::snprintf(name, sizeof name, "R\xC3\xA9sum\xC3\xA9 %07u.pdf", n);
            else
                std::snprintf(name, sizeof name, "%s%07u%s", folder ? "Folder " : "file-", n, folder ? "" : ".txt");
            const std::int64_t size = folder ? 4096 : std::int64_t(fileSize(random));
            const NodeID id = store->addNode(parent, name, size, (size + 4095) / 4096 * 4096,
                                             folder ? FileFlags::directory : FileFlags());
            if (folder) folders.push_back(id);
        }
        // When the queue's last folder drew no subfolder among its 20 entries, it is queued again.
        // Otherwise the outer loop would end short of the target.
        if (folders.empty()) folders.push_back(parent);
    }
    store->finalize();
    // Node ids are taken to run from 0 without gaps. The remainder spreads the nodes evenly over
    // 17 kinds, 0 to 16, so sorting by kind meets many equal keys.
    for (NodeID id = 0; id < store->count(); ++id) store->setKind(id, static_cast<std::int32_t>(id % 17));
    return store;
}

// RUSAGE_SELF adds up all threads of the process, so the difference between two calls can exceed
// the wall time when work runs in parallel.
double processCPUMilliseconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Takes a copy because sorting reorders it, and needs at least one value. Five runs give index 2,
// the true middle; an even number would give the upper of the two middle values.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    NodeID wide = invalidNodeID;
    const auto start = std::chrono::steady_clock::now();
    const auto store = generate(1'000'000, 100'000, wide);
    std::printf("tree: %lld nodes generated in %.0f ms\n", static_cast<long long>(store->count()),
                millisecondsSince(start));

    // "zzz" occurs in no generated name, and "Photo 0999" begins 100 of the wide folder's names,
    // 099900 to 099999. "resume" differs from the accented names in both case and accents.
    for (const char* query : {"resume", "photo 0999", "zzz", "\xC3\xA9"}) {
        std::vector<double> times;
        std::size_t count = 0;
        for (int run = 0; run < 5; ++run) {
            const auto t = std::chrono::steady_clock::now();
            count = ExploreNameFilter::matchingNodeIDs(*store, query).size();
            times.push_back(millisecondsSince(t));
        }
        std::printf("filter \"%s\": %zu ids, median %.1f ms\n", query, count, medianOf(times));
    }

    const auto labels = [](std::int32_t kind) { return "Kind " + std::to_string(kind); };
    struct Order {
        const char* title;
        // Without a value the header sort is left untouched, so the source's initial order is
        // measured.
        std::optional<OutlineSort> sort;
    };
    const Order orders[] = {{"largest first", std::nullopt},
                            {"name", OutlineSort{OutlineSortKey::name, true}},
                            {"items", OutlineSort{OutlineSortKey::items, false}},
                            {"kind", OutlineSort{OutlineSortKey::kind, true}}};
    for (const auto& order : orders) {
        std::vector<double> times, cpu;
        std::size_t rows = 0;
        for (int run = 0; run < 5; ++run) {
            // A new source for each run keeps rows built in one run from serving the next.
            OutlineDataSource source(labels);
            source.setStore(store, 0);
            if (order.sort) source.headerSortChanged(order.sort, std::nullopt);
            // Asking for the root's rows first keeps their cost out of the figure for the wide
            // folder.
            source.children(0);
            // The CPU clock is read before the wall clock starts and again after it stops, so the
            // CPU figure also takes in the small cost of the wall readings.
            const double cpuStart = processCPUMilliseconds();
            const auto t = std::chrono::steady_clock::now();
            rows = source.children(wide).size();
            times.push_back(millisecondsSince(t));
            cpu.push_back(processCPUMilliseconds() - cpuStart);
        }
        std::printf("expand folder of %zu children, %s: median %.1f ms, CPU %.1f ms\n", rows, order.title,
                    medianOf(times), medianOf(cpu));
    }
    return 0;
}
