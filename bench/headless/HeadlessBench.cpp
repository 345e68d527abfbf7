// The headless render mode's work on one folder, each phase timed on its own (scan, kind catalogue,
// classification, rendering, PNG encoding, writing), then the whole mode as it runs; one figure a line.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "SorvelApp/Frame/HeadlessRenderMode.h"
#include "bench/FolderBench.h"
#include "file_kinds/KindCatalog.h"
#include "platform/AtomicFile.h"
#include "platform/PngWriter.h"
#include "treemap/TreemapRenderer.h"
#include "platform/HeapGrowth.h"

using namespace sorvel;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Seconds and microseconds are summed separately and then joined: 1 s 600000 µs of user time and 0
// s 700000 µs of system time give 1000 + 1300 = 2300 ms.
double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// One phase's wall and processor time, from construction to print().
class Phase {
public:
    explicit Phase(const char* name) : name_(name) {}
    // Printing does not stop the phase. The figures run up to the call, so it has to come directly
    // after the work and before anything that should not count.
    void print() const {
        std::printf("%s_ms %.1f (cpu %.1f)\n", name_, millisecondsSince(start_), cpuMilliseconds() - cpu_);
    }

private:
    // Only the pointer is kept, so the name must outlive the phase; the string literals used here
    // do.
    const char* name_;
    // Both clocks start through these initialisers, in the order of declaration, which is why
    // constructing a Phase is enough to begin timing.
    Clock::time_point start_ = Clock::now();
    double cpu_ = cpuMilliseconds();
};

}  // namespace

int main(int argc, char** argv) {
    HeapGrowth::useLargeSteps();  // as the application does
    std::string png;
    const std::string path =
        bench::folderArgument(argc, argv, "headless_bench PATH [--png FILE]", [&](std::string_view arg, int& i) {
            // The index is the caller's own, taken by reference. Moving it on consumes the file
            // name, so that it is not read as a further argument. A trailing --png without a value
            // is refused.
            if (arg != "--png" || i + 1 >= argc) return false;
            png = argv[++i];
            return true;
        });
    // The process id keeps two benches running at once from writing to the same default file.
    if (png.empty()) png = "/tmp/headless_bench-" + std::to_string(::getpid()) + ".png";

    // The phases one after another, as the mode runs them.
    Phase scan("scan");
    const auto store = bench::scanOrExit("headless_bench", VolumeScanner(0), path);
    scan.print();

    Phase catalogue("catalogue");
    KindCatalog catalog;
    catalogue.print();

    Phase classify("classify");
    const auto kinds = catalog.classify(*store, SizeMode::physical);
    const auto colors = catalog.colorArray();
    classify.print();

    Phase render("render");
    TreemapRenderer renderer;
    renderer.options = TreemapOptions{1.0, 0.5, 0.8, 0.18, false, false, ColorRGB8{0xEE, 0xED, 0xFD}};
    const auto rendered = renderer.render(*store, store->root(), TreemapSize{1000, 700}, 2, SizeMode::physical, colors,
                                          ColorRGB8{160, 160, 160});
    // Printed before the result is tested, so the time appears even when nothing was rendered. The
    // test must still precede the encoding, which dereferences the result.
    render.print();
    if (!rendered) {
        std::fprintf(stderr, "headless_bench: nothing rendered\n");
        return 1;
    }

    Phase encode("encode");
    const std::vector<std::uint8_t> bytes = PngWriter::encode(*rendered->image);
    encode.print();

    Phase write("write");
    // The view covers the encoded bytes without copying them, so the vector has to live until the
    // call returns.
    writeFileAtomically(FileURL(png), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        0644);
    write.print();
    std::printf("png_bytes %zu\n", bytes.size());
    std::printf("kinds %zu\n", kinds.size());

    // The whole mode, report and all.
    HeadlessRenderRequest request;
    // The mode gets the same folder, output file and size mode as the phases above, so it
    // overwrites their PNG. Its scan follows one of the same folder, so it usually meets a warm
    // cache.
    request.pngPath = png;
    request.scanPath = path;
    request.sizeModeText = "physical";
    // Capturing both streams keeps the mode's report from mixing with the figures. The error text
    // is shown only when the mode ends with a code other than 0.
    std::ostringstream out, err;
    Phase whole("whole");
    const int code = HeadlessRenderMode::run(request, out, err);
    whole.print();
    ::unlink(png.c_str());
    // The store, image and PNG bytes of the separate phases are still held while the mode runs, so
    // the peak can lie above what the mode needs alone.
    std::printf("peak_rss_kib %ld\n", bench::peakResidentKiB());
    if (code != 0) std::fprintf(stderr, "headless_bench: the mode ended with %d: %s", code, err.str().c_str());
    return code;
}
