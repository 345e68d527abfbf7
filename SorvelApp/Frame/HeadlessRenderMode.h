// Scans one folder and writes its treemap to a PNG with a short report, without any window, when the
// environment asks for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace sorvel {

struct HeadlessRenderRequest {
    std::string pngPath;
    std::string scanPath;
    std::string sizeModeText;  // lower-cased; "logical" selects logical sizes
    std::int64_t width = 1000;
    std::int64_t height = 700;

    bool operator==(const HeadlessRenderRequest&) const = default;
};

namespace HeadlessRenderMode {

using Environment = std::function<std::optional<std::string>(const char* name)>;

// Nothing unless both SORVEL_RENDER_PNG and SORVEL_SCAN_PATH are set and not empty.
std::optional<HeadlessRenderRequest> request(const Environment& environment);

// A decimal integer with an optional leading sign, nothing else; fallback otherwise.
std::int64_t dimension(const std::optional<std::string>& text, std::int64_t fallback);

// Runs the whole mode and returns its exit code; the report goes to out, failures to err.
int run(const HeadlessRenderRequest& request, std::ostream& out, std::ostream& err);

}  // namespace HeadlessRenderMode

// Returns only when the mode is not asked for; otherwise ends the process with the mode's exit code.
void runHeadlessRenderIfRequested();

// A text and a line feed on standard error.
void writeStandardError(const std::string& text);

}  // namespace sorvel
