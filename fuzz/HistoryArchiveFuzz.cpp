// The scan and cleanup history archives as stored files: a malformed archive is refused with the loaders'
// own errors, never another exception or a crash.
#include "model/CleanupHistory.h"
#include "model/ScanHistory.h"
#include "platform/SorvelError.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::string& folder() {
    static const std::string path = [] {
        std::string pattern = "/tmp/sorvel-fuzz-history-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    static const bool removedAtExit = std::atexit([] { std::filesystem::remove_all(folder()); }) == 0;
    (void)removedAtExit;
    return path;
}

void store(std::string_view name, const std::uint8_t* data, std::size_t size) {
    std::ofstream(folder() + "/" + std::string(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvel;
    const FileURL from(folder(), true);
    store(ScanHistory::fileName, data, size);
    store(CleanupHistory::fileName, data, size);
    try {
        ScanHistory::load(from);
    } catch (const SorvelError&) {}
    try {
        CleanupHistory::load(from);
    } catch (const SorvelError&) {}
    return 0;
}
