// Moves SOURCE to DRIVE_FOLDER (a folder on an external drive) and back, timing each phase, one line each:
// "<phase> <seconds> s <bytes> bytes <MB/s> MB/s". The journals go to a temporary folder; afterwards the copy on the
// drive and the outdated original kept next to SOURCE are removed through the engine's own guards, so SOURCE is
// left as it was (moved back whole, its contents verified byte for byte). Any failing phase prints why and exits 1.
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationRemoval.h"
#include "model/FileIdentity.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;

struct Phases {
    std::map<RelocationProgress::Stage, Clock::time_point> started;
    Clock::time_point last = Clock::now();
    std::vector<std::pair<std::string, double>> finished;

    void stage(RelocationProgress::Stage stage, const char* name) {
        if (started.contains(stage)) return;
        close(name);
        started[stage] = Clock::now();
    }
    void close(const char* next) {
        const auto now = Clock::now();
        if (!pending.empty()) finished.emplace_back(pending, std::chrono::duration<double>(now - last).count());
        pending = next;
        last = now;
    }
    std::string pending;
};

void print(const std::string& phase, double seconds, std::int64_t bytes) {
    const double rate = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
    std::printf("%-10s %9.3f s %14lld bytes %9.1f MB/s\n", phase.c_str(), seconds, static_cast<long long>(bytes), rate);
}

double timed(const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void removeRecorded(const FileURL& url, std::uint64_t inode) {
    FileIdentity::withParent(
        url, [&](int parent, const std::string& name) { RelocationFiles::removeIfSame(parent, name, inode, url); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: relocation_bench SOURCE DRIVE_FOLDER\n");
        return 2;
    }
    const FileURL source(std::filesystem::absolute(argv[1]).lexically_normal().string(), true);
    const FileURL driveFolder(std::filesystem::absolute(argv[2]).lexically_normal().string(), true);
    char pattern[] = "/tmp/relocation-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("relocation_bench: mkdtemp");
        return 1;
    }
    const FileURL journals(pattern, true);
    const char* phase = "inventory";
    try {
        const FilePolicy policy({}, {}, FileURL(std::filesystem::path(pattern).string() + "/home", true));
        RelocationInventory inventory;
        print("inventory", timed([&] { inventory = RelocationFilesProbe::inventory(source); }), 0);
        std::printf("entries    %zu\n", inventory.size());

        phase = "plan";
        RelocationJournal journal;
        print("plan", timed([&] { journal = Relocation::plan(source, driveFolder, policy); }), 0);
        const std::int64_t bytes = journal.bytes;

        phase = "copy";
        Phases copying;
        journal = Relocation::copy(journal, journals, nullptr, [&](const RelocationProgress& progress) {
            if (progress.stage == RelocationProgress::Stage::copying) copying.stage(progress.stage, "copy");
            if (progress.stage == RelocationProgress::Stage::verifying) copying.stage(progress.stage, "verify");
            if (progress.stage == RelocationProgress::Stage::checking) copying.stage(progress.stage, "check");
        });
        copying.close("");
        double copyAndVerify = 0;
        for (const auto& [name, seconds] : copying.finished) {
            print(name, seconds, name == "check" ? 0 : bytes);
            if (name != "check") copyAndVerify += seconds;
        }
        print("copy+verify", copyAndVerify, bytes);

        phase = "switch";
        print("switch", timed([&] { journal = Relocation::activate(journal, journals, std::nullopt); }), 0);

        phase = "move back";
        print("move back", timed([&] { journal = Relocation::moveBack(journal, journals); }), bytes);

        phase = "clean-up";
        Relocation::validateRetirement(journal);
        removeRecorded(journal.backup, *journal.backupRootInode);
        Relocation::validateCopyRemoval(journal);
        removeRecorded(journal.destination, *journal.destinationRootInode);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "relocation_bench: %s failed: %s\n", phase, error.what());
        std::fprintf(stderr, "relocation_bench: the move's record is kept in %s\n", pattern);
        return 1;
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
