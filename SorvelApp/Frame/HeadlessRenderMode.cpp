#include "SorvelApp/Frame/HeadlessRenderMode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <unistd.h>

#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "file_kinds/KindCatalog.h"
#include "platform/PngWriter.h"
#include "platform/UnicodeText.h"
#include "treemap/TreemapRenderer.h"

namespace sorvel {

namespace {

// Beyond these a request is refused as if the renderer had returned nothing.
constexpr std::int64_t largestRenderSide = 16384;
constexpr std::int64_t largestPixelCount = std::int64_t(1) << 28;
constexpr double pixelsPerPoint = 2;

std::string formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string gigabytes(std::int64_t bytes) { return formatted("%.2f", double(bytes) / 1'000'000'000.0); }

// Any text as one harmless line: C0 and C1 control characters and DEL become \n, \t, \xNN or \u00NN.
std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        char hex[8];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(hex, sizeof hex, "\\u%04X", next);
            out += hex;
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

// A name's bytes as one harmless line of valid text.
std::string escapedName(std::string_view raw) { return printable(UnicodeText::decodedForDisplay(raw)); }

// Left-aligned in `width` UTF-16 units, as a printf-style "%-28@" pads; longer texts stay whole.
std::string paddedRight(const std::string& text, std::size_t width) {
    std::size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        units += (c >= 0xF0) ? 2 : 1;
    }
    return units >= width ? text : text + std::string(width - units, ' ');
}

bool fitsRendering(std::int64_t width, std::int64_t height) {
    std::int64_t pixelWidth = 0, pixelHeight = 0, pixels = 0;
    if (__builtin_mul_overflow(width, std::int64_t(pixelsPerPoint), &pixelWidth) ||
        __builtin_mul_overflow(height, std::int64_t(pixelsPerPoint), &pixelHeight) ||
        __builtin_mul_overflow(pixelWidth, pixelHeight, &pixels))
        return false;
    return pixelWidth <= largestRenderSide && pixelHeight <= largestRenderSide && pixels <= largestPixelCount;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<HeadlessRenderRequest> HeadlessRenderMode::request(const Environment& environment) {
    const auto png = nonEmpty(environment("SORVEL_RENDER_PNG"));
    const auto scan = nonEmpty(environment("SORVEL_SCAN_PATH"));
    if (!png || !scan) return std::nullopt;
    HeadlessRenderRequest request;
    request.pngPath = *png;
    request.scanPath = *scan;
    request.sizeModeText = UnicodeText::lowercased(environment("SORVEL_SIZE_MODE").value_or("physical"));
    request.width = dimension(environment("SORVEL_RENDER_W"), 1000);
    request.height = dimension(environment("SORVEL_RENDER_H"), 700);
    return request;
}

std::int64_t HeadlessRenderMode::dimension(const std::optional<std::string>& text, std::int64_t fallback) {
    if (!text || text->empty()) return fallback;
    std::string_view digits = *text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    std::int64_t value = 0;
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return fallback;
    return value;
}

int HeadlessRenderMode::run(const HeadlessRenderRequest& request, std::ostream& out, std::ostream& err) {
    const SizeMode mode = request.sizeModeText == "logical" ? SizeMode::logical : SizeMode::physical;

    std::shared_ptr<NodeStore> store;
    try {
        // Relative paths are taken against the current directory, as a file path would be.
        std::string scanPath = request.scanPath;
        if (scanPath.front() != '/') {
            std::vector<char> cwd(4096);
            if (getcwd(cwd.data(), cwd.size())) scanPath = std::string(cwd.data()) + "/" + scanPath;
        }
        store = VolumeScanner(0).scan(FileURL(scanPath), {});
    } catch (const std::exception& error) {
        const std::string text = error.what();
        err << "HEADLESS: scan failed: " << (text.empty() ? "unknown" : escapedName(text)) << "\n";
        return 2;
    }
    if (!store) {
        err << "HEADLESS: scan failed: unknown\n";
        return 2;
    }

    KindCatalog catalog;
    const std::vector<FileKind> kinds = catalog.classify(*store, mode);
    const std::vector<ColorRGB8> kindColors = catalog.colorArray();

    std::optional<RenderedTreemap> rendered;
    if (fitsRendering(request.width, request.height)) {
        TreemapRenderer renderer;
        renderer.options = TreemapOptions{1.0, 0.5, 0.8, 0.18, false, false, ColorRGB8{0xEE, 0xED, 0xFD}};
        rendered = renderer.render(*store, store->root(), TreemapSize{double(request.width), double(request.height)},
                                   pixelsPerPoint, mode, kindColors, ColorRGB8{160, 160, 160});
    }
    if (!rendered || !rendered->image) {
        err << "HEADLESS: treemap render returned nil\n";
        return 3;
    }

    try {
        PngWriter::write(*rendered->image, request.pngPath);
    } catch (const PngDestinationError&) {
        err << "HEADLESS: could not create PNG destination\n";
        return 4;
    } catch (const std::exception&) {
        err << "HEADLESS: PNG write failed\n";
        return 5;
    }

    const std::int32_t root = store->root();
    out << "HEADLESS OK\n";
    out << "  scanned nodes : " << store->count() << "\n";
    out << "  files         : " << store->fileCount(root) << "\n";
    const std::int64_t total = store->aggregatedSize(root, mode);
    out << "  total (" << escapedName(request.sizeModeText) << ") : " << total << " bytes  (" << gigabytes(total)
        << " GB)\n";
    out << "  kinds         : " << kinds.size() << "\n";
    out << "  top-level children:\n";
    std::vector<std::int32_t> children = store->childIDs(root);
    std::stable_sort(children.begin(), children.end(), [&](std::int32_t a, std::int32_t b) {
        return store->aggregatedSize(a, mode) > store->aggregatedSize(b, mode);
    });
    if (children.size() > 14) children.resize(14);
    for (std::int32_t child : children) {
        const bool duplicate = store->flags(child).contains(FileFlags::hardLinkDuplicate);
        out << "    " << paddedRight(escapedName(store->nameBytes(child)), 28) << " "
            << formatted("%8.2f", double(store->aggregatedSize(child, mode)) / 1'000'000'000.0) << " GB"
            << (duplicate ? "  [dup\xE2\x86\x92"
                            "0]"
                          : "")
            << "\n";
    }
    out << "  treemap PNG   : " << rendered->pixelWidth << "x" << rendered->pixelHeight << " -> "
        << escapedName(request.pngPath) << "\n";
    for (std::size_t i = 0; i < kinds.size() && i < 10; ++i) {
        const FileKind& kind = kinds[i];
        out << "    \xE2\x80\xA2 " << escapedName(kind.name) << ": " << kind.totalSize << " bytes, " << kind.fileCount
            << " files, color ColorRGB8(" << int(kind.color.red) << ", " << int(kind.color.green) << ", "
            << int(kind.color.blue) << ")\n";
    }
    out.flush();
    return 0;
}

void runHeadlessRenderIfRequested() {
    const auto request = HeadlessRenderMode::request([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    if (!request) return;
    const int code = HeadlessRenderMode::run(*request, std::cout, std::cerr);
    std::cout.flush();
    std::exit(code);
}

void writeStandardError(const std::string& text) {
    std::cerr << text << "\n";
    std::cerr.flush();
}

}  // namespace sorvel
