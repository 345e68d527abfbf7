/*
 * Reads kernel text files and turns their lines into numbers. The parsers take text, not paths, so
 * they work the same on any source; they share helpers that split text into lines and words and
 * accept a number only when the whole word is one. A line that does not fit is skipped and the
 * rest of the text is still used. The words are views into the caller's text, and what is returned
 * owns its data.
 */
#include "KernelFiles.h"

#include "platform/FileContents.h"

#include <fcntl.h>

#include <charconv>
#include <vector>

namespace sorvel::KernelFiles {

namespace {

constexpr std::size_t maxFileBytes = 1u << 20;

std::string_view trimmed(std::string_view text) {
    // Blank text has no first character to keep; without the early return the length below would
    // be computed from npos.
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// A run of spaces or tabs counts as one separator, so aligned columns give no empty words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) return result;
        const auto end = std::min(line.find_first_of(" \t", at), line.size());
        result.push_back(line.substr(at, end - at));
        at = end;
    }
}

// "12" gives 12; "12kB", " 12", an empty text and a value too large for the type give nothing.
template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "a\n\nb" is visited as "a", "" and "b"; a line feed at the end adds no further visit.
template <typename Visit>
void eachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        visit(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

}  // namespace

std::optional<std::string> read(const std::string& path) {
    return FileContents::readAt(AT_FDCWD, path.c_str(), maxFileBytes);
}

std::optional<std::string> readLine(const std::string& path) {
    auto text = read(path);
    if (!text) return std::nullopt;
    // Without a line feed, find gives npos and substr keeps the whole text.
    return std::string(text->substr(0, text->find('\n')));
}

std::optional<std::int64_t> readInteger(const std::string& path) {
    const auto line = readLine(path);
    if (!line) return std::nullopt;
    // Trimmed first because number() refuses surrounding blanks.
    return number<std::int64_t>(trimmed(*line));
}

std::optional<CPUTicks> parseCPUTicks(std::string_view stat) {
    std::optional<CPUTicks> result;
    eachLine(stat, [&](std::string_view line) {
        const auto fields = words(line);
        // The exact label leaves out the lines of single processors, such as "cpu0". Five words
        // are the label and the four counters that must be there; missing later ones stay 0.
        if (result || fields.size() < 5 || fields[0] != "cpu") return;
        // user nice system idle [iowait irq softirq steal ...]; older kernels stop after idle.
        std::uint64_t values[7] = {};
        for (std::size_t i = 0; i < 7 && i + 1 < fields.size(); ++i) {
            const auto value = number<std::uint64_t>(fields[i + 1]);
            if (!value) return;
            values[i] = *value;
        }
        // "cpu 10 1 5 80 4 2 3" gives user 10, system 5 + 2 + 3 = 10, idle 80 + 4 = 84 and nice 1.
        result = CPUTicks{values[0], values[2] + values[5] + values[6], values[3] + values[4], values[1]};
    });
    return result;
}

std::map<std::string, std::uint64_t, std::less<>> parseMemInfo(std::string_view meminfo) {
    std::map<std::string, std::uint64_t, std::less<>> result;
    eachLine(meminfo, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const auto fields = words(line.substr(colon + 1));
        if (fields.empty() || fields.size() > 2) return;
        const auto value = number<std::uint64_t>(fields[0]);
        if (!value) return;
        // "2048 kB" becomes 2,097,152; a value without a unit, such as a count of huge pages, is
        // kept as it is.
        const std::uint64_t unit = fields.size() == 2 && fields[1] == "kB" ? 1024 : 1;
        result[std::string(line.substr(0, colon))] = *value * unit;
    });
    return result;
}

std::map<std::string, InterfaceCounters> parseNetDev(std::string_view netDev) {
    std::map<std::string, InterfaceCounters> result;
    eachLine(netDev, [&](std::string_view line) {
        const auto colon = line.find(':');
        // The two heading lines of the table have no colon and end here.
        if (colon == std::string_view::npos) return;
        const auto name = trimmed(line.substr(0, colon));
        const auto fields = words(line.substr(colon + 1));
        // Receive: bytes packets errs drop fifo frame compressed multicast; then transmit bytes.
        if (name.empty() || fields.size() < 9) return;
        const auto received = number<std::uint64_t>(fields[0]);
        const auto sent = number<std::uint64_t>(fields[8]);
        if (received && sent) result[std::string(name)] = InterfaceCounters{*received, *sent};
    });
    return result;
}

std::optional<std::int32_t> parsePressureLevel(std::string_view pressure) {
    std::optional<double> some;
    std::optional<double> full;
    eachLine(pressure, [&](std::string_view line) {
        const auto fields = words(line);
        if (fields.size() < 2 || fields[1].substr(0, 6) != "avg10=") return;
        // from_chars for doubles is in g++ 12's library.
        const auto value = number<double>(fields[1].substr(6));
        // The value starts after the six characters of "avg10=", so "some avg10=12.50" gives 12.5.
        if (fields[0] == "some") some = value;
        if (fields[0] == "full") full = value;
    });
    if (!some) return std::nullopt;
    // The critical level is tested first because such a stall usually passes the warning limit
    // too: some 25 and full 12 give 4, some 12 and full 3 give 2. Without a "full" line the level
    // is 1 or 2.
    if (full && *full >= criticalStallPercent) return 4;
    if (*some >= warningStallPercent) return 2;
    return 1;
}

}  // namespace sorvel::KernelFiles
