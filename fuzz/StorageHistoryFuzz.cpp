// The deep scans' comparison history as a stored file: a malformed one is refused with the loader's own errors,
// never another exception or a crash.
#include "SorvelScanner/Storage/StorageScanHistory.h"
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
        std::string pattern = "/tmp/sorvel-fuzz-storage-history-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    static const bool removedAtExit = std::atexit([] { std::filesystem::remove_all(folder()); }) == 0;
    (void)removedAtExit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvel;
    const FileURL from(folder(), true);
    std::ofstream(folder() + "/" + std::string(StorageScanHistory::fileName), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    try {
        StorageScanHistory::load(from);
    } catch (const SorvelError&) {}
    return 0;
}
