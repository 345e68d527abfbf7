// Memory per node and finalize time of a scan tree the size of a large volume.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <random>
#include <string>

#include "model/NodeStore.h"

using namespace sorvel;

namespace {

// Finds the line that starts with "VmRSS:" and parses from its seventh character; strtol skips the
// blanks and stops at the unit. Gives -1 when there is no such line, as on a system without /proc.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Breadth-first like a walk that lists each folder whole: 20 entries per folder, about one in ten a
// folder, 12-byte names, an identity on every node as the scanner records them.
// With `dryRun` the entries are only generated, to tell generation time from store time.
void run(int64_t target, bool reserve, bool dryRun = false) {
    // The same seed in each call makes the dry run and both real runs go through identical
    // entries, so their times can be set against each other.
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<int> entryKind(0, 9);
    std::lognormal_distribution<double> fileSize(9.0, 2.5);
    const auto start = std::chrono::steady_clock::now();

    NodeStore store;
    if (reserve) store.reserveCapacity(target);
    int64_t generated = 0;
    // One record serves all entries: device, owner and link count stay fixed, and the add lambda
    // overwrites the remaining fields it uses before each node.
    FileIdentity identity;
    identity.device = 0xfe00;
    identity.owner = 1000;
    identity.links = 1;
    auto add = [&](NodeID parent, const char* name, bool folder) {
        int64_t size = folder ? 4096 : static_cast<int64_t>(fileSize(random));
        identity.inode = random();
        identity.mode = folder ? 040755 : 0100644;
        identity.size = size;
        // Gives a time from 1,600,000,000 up to 1,699,999,999 seconds.
        identity.modifiedSeconds = 1'600'000'000 + static_cast<int64_t>(random() % 100'000'000);
        identity.modifiedNanoseconds = static_cast<int64_t>(random() % 1'000'000'000);
        identity.changedSeconds = identity.modifiedSeconds;
        identity.changedNanoseconds = identity.modifiedNanoseconds;
        // Returning only after all the random draws keeps the dry run's sequence and generation
        // cost equal to a real run's. The running number stands in for the node id, and the cast
        // gives both returns the single type a lambda's deduction needs.
        if (dryRun) return static_cast<NodeID>(generated++);
        return store.addNode(parent, name, size, (size + 4095) / 4096 * 4096,
                             folder ? FileFlags::directory : FileFlags{}, identity);
    };
    auto count = [&] { return dryRun ? generated : store.count(); };

    std::deque<NodeID> folders{add(invalidNodeID, "/Volumes/Big", true)};
    // Holds a letter, seven digits, a dot and a three-letter ending, 12 bytes in all, plus the
    // terminator.
    char name[16];
    unsigned serial = 0;
    while (!folders.empty() && count() < target) {
        const NodeID parent = folders.front();
        folders.pop_front();
        for (int i = 0; i < 20 && count() < target; ++i) {
            const bool folder = entryKind(random) == 0;
            // The remainder holds the number to seven digits, so names stay at 12 bytes and the
            // bytes per node stay comparable. Past ten million entries the numbers start again at
            // 0000000.
            std::snprintf(name, sizeof name, "%c%07u.%s", folder ? 'd' : 'f', serial++ % 10'000'000u,
                          folder ? "dir" : "dat");
            const NodeID id = add(parent, name, folder);
            if (folder) folders.push_back(id);
        }
        if (folders.empty()) folders.push_back(parent);  // keep a shallow tree growing
    }
    // Includes generating the entries; the dry run's figure shows how much of it that is.
    const double buildSeconds = secondsSince(start);
    // The store is empty in a dry run, so there is nothing to finalize or measure.
    if (dryRun) {
        std::printf("generating %" PRId64 " entries alone: %.2f s\n", generated, buildSeconds);
        return;
    }

    const auto finalizeStart = std::chrono::steady_clock::now();
    store.finalize();
    const double finalizeSeconds = secondsSince(finalizeStart);

    const auto usage = store.memoryUsage();
    // At least 1, since the root is added whatever the target, so the divisions below are never by
    // zero.
    const double n = static_cast<double>(store.count());
    std::printf("%s build: %" PRId64 " nodes in %.2f s\n", reserve ? "reserved  " : "unreserved", store.count(),
                buildSeconds);
    std::printf("  finalize: %.3f s\n", finalizeSeconds);
    std::printf("  bytes per node: columns %.1f (limit 80), names %.1f, identities %.1f, total %.1f\n",
                static_cast<double>(usage.columnBytes) / n, static_cast<double>(usage.nameBytes) / n,
                static_cast<double>(usage.identityBytes) / n, static_cast<double>(usage.total()) / n);
    std::printf("  address space reserved: %.1f bytes per node\n", static_cast<double>(usage.reservedBytes) / n);
    // This covers the whole process, including the folder queue and memory the allocator keeps, so
    // it is not the store's share alone. For ten million nodes, 1,048,576 KiB would print as
    // 1024.0 MiB and 107.4 bytes per node.
    std::printf("  resident after finalize: %.1f MiB (%.1f bytes per node)\n",
                static_cast<double>(residentKiB()) / 1024, static_cast<double>(residentKiB()) * 1024 / n);
    std::printf("  root: %" PRId64 " files, %" PRId64 " physical bytes\n", store.fileCount(store.root()),
                store.aggregatedSize(store.root(), SizeMode::physical));
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number parses as 0, which builds a tree of the root alone.
    const int64_t target = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 10'000'000;
    // Each call destroys its store on return, so the three never hold their trees at the same
    // time.
    run(target, false, true);
    run(target, false);
    run(target, true);
    return 0;
}
