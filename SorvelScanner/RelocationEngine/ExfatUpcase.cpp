/*
 * Up-cases names as an exFAT drive does, so that a caller can compare two names by their results.
 * A constant table of runs holds the mappings. The scalar overload finds by binary search the one
 * run that could hold a unit and adds that run's delta, or returns the unit unchanged. The name
 * overload decodes UTF-8 into scalars and sends each through the scalar one. Nothing is changed
 * between calls, so they need no order.
 */
#include "ExfatUpcase.h"

#include "platform/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sorvel::ExfatUpcase {

namespace {

// The table as runs: from `first` to `last`, every `step`-th unit maps to itself plus `delta`; every unit outside a
// run maps to itself. It is no Unicode version's simple upper case: it lacks later pairs (Cherokee, Georgian
// capitals) and some old ones (dotless i, long s, the micro sign, title-case digraphs, Greek symbol forms), and maps
// four capitals (U+023A, U+023E, U+1FCC, U+1FFC) to small letters, so it is written out rather than asked of ICU.
struct UpcaseRun {
    std::uint16_t first;
    // Inclusive; a run for a single unit has `first` equal to `last`.
    std::uint16_t last;
    // Signed, as the capital may lie on either side: U+0061 goes down 32 to U+0041, U+00FF up 121
    // to U+0178.
    std::int32_t delta;
    // Two where capitals and small letters alternate. Must not be zero, since the lookup divides
    // by it.
    std::uint16_t step;
};

// Runs must stay in ascending order and must not overlap: the lookup searches by `first` and looks
// at one run only.
constexpr std::array upcaseRuns = std::to_array<UpcaseRun>({
    {0x0061, 0x007A, -32, 1},   {0x00E0, 0x00F6, -32, 1},   {0x00F8, 0x00FE, -32, 1},   {0x00FF, 0x00FF, 121, 1},
    {0x0101, 0x012F, -1, 2},    {0x0133, 0x0137, -1, 2},    {0x013A, 0x0148, -1, 2},    {0x014B, 0x0177, -1, 2},
    {0x017A, 0x017E, -1, 2},    {0x0180, 0x0180, 195, 1},   {0x0183, 0x0185, -1, 2},    {0x0188, 0x0188, -1, 1},
    {0x018C, 0x018C, -1, 1},    {0x0192, 0x0192, -1, 1},    {0x0195, 0x0195, 97, 1},    {0x0199, 0x0199, -1, 1},
    {0x019A, 0x019A, 163, 1},   {0x019E, 0x019E, 130, 1},   {0x01A1, 0x01A5, -1, 2},    {0x01A8, 0x01A8, -1, 1},
    {0x01AD, 0x01AD, -1, 1},    {0x01B0, 0x01B0, -1, 1},    {0x01B4, 0x01B6, -1, 2},    {0x01B9, 0x01B9, -1, 1},
    {0x01BD, 0x01BD, -1, 1},    {0x01BF, 0x01BF, 56, 1},    {0x01C6, 0x01C6, -2, 1},    {0x01C9, 0x01C9, -2, 1},
    {0x01CC, 0x01CC, -2, 1},    {0x01CE, 0x01DC, -1, 2},    {0x01DD, 0x01DD, -79, 1},   {0x01DF, 0x01EF, -1, 2},
    {0x01F3, 0x01F3, -2, 1},    {0x01F5, 0x01F5, -1, 1},    {0x01F9, 0x021F, -1, 2},    {0x0223, 0x0233, -1, 2},
    {0x023A, 0x023A, 10795, 1}, {0x023C, 0x023C, -1, 1},    {0x023E, 0x023E, 10792, 1}, {0x0242, 0x0242, -1, 1},
    {0x0247, 0x024F, -1, 2},    {0x0253, 0x0253, -210, 1},  {0x0254, 0x0254, -206, 1},  {0x0256, 0x0257, -205, 1},
    {0x0259, 0x0259, -202, 1},  {0x025B, 0x025B, -203, 1},  {0x0260, 0x0260, -205, 1},  {0x0263, 0x0263, -207, 1},
    {0x0268, 0x0268, -209, 1},  {0x0269, 0x0269, -211, 1},  {0x026B, 0x026B, 10743, 1}, {0x026F, 0x026F, -211, 1},
    {0x0272, 0x0272, -213, 1},  {0x0275, 0x0275, -214, 1},  {0x027D, 0x027D, 10727, 1}, {0x0280, 0x0280, -218, 1},
    {0x0283, 0x0283, -218, 1},  {0x0288, 0x0288, -218, 1},  {0x0289, 0x0289, -69, 1},   {0x028A, 0x028B, -217, 1},
    {0x028C, 0x028C, -71, 1},   {0x0292, 0x0292, -219, 1},  {0x037B, 0x037D, 130, 1},   {0x03AC, 0x03AC, -38, 1},
    {0x03AD, 0x03AF, -37, 1},   {0x03B1, 0x03C1, -32, 1},   {0x03C2, 0x03C2, -31, 1},   {0x03C3, 0x03CB, -32, 1},
    {0x03CC, 0x03CC, -64, 1},   {0x03CD, 0x03CE, -63, 1},   {0x03D9, 0x03EF, -1, 2},    {0x03F2, 0x03F2, 7, 1},
    {0x03F8, 0x03F8, -1, 1},    {0x03FB, 0x03FB, -1, 1},    {0x0430, 0x044F, -32, 1},   {0x0450, 0x045F, -80, 1},
    {0x0461, 0x0481, -1, 2},    {0x048B, 0x04BF, -1, 2},    {0x04C2, 0x04CE, -1, 2},    {0x04CF, 0x04CF, -15, 1},
    {0x04D1, 0x0513, -1, 2},    {0x0561, 0x0586, -48, 1},   {0x1D7D, 0x1D7D, 3814, 1},  {0x1E01, 0x1E95, -1, 2},
    {0x1EA1, 0x1EF9, -1, 2},    {0x1F00, 0x1F07, 8, 1},     {0x1F10, 0x1F15, 8, 1},     {0x1F20, 0x1F27, 8, 1},
    {0x1F30, 0x1F37, 8, 1},     {0x1F40, 0x1F45, 8, 1},     {0x1F51, 0x1F57, 8, 2},     {0x1F60, 0x1F67, 8, 1},
    {0x1F70, 0x1F71, 74, 1},    {0x1F72, 0x1F75, 86, 1},    {0x1F76, 0x1F77, 100, 1},   {0x1F78, 0x1F79, 128, 1},
    {0x1F7A, 0x1F7B, 112, 1},   {0x1F7C, 0x1F7D, 126, 1},   {0x1F80, 0x1F87, 8, 1},     {0x1F90, 0x1F97, 8, 1},
    {0x1FA0, 0x1FA7, 8, 1},     {0x1FB0, 0x1FB1, 8, 1},     {0x1FB3, 0x1FB3, 9, 1},     {0x1FCC, 0x1FCC, -9, 1},
    {0x1FD0, 0x1FD1, 8, 1},     {0x1FE0, 0x1FE1, 8, 1},     {0x1FE5, 0x1FE5, 7, 1},     {0x1FFC, 0x1FFC, -9, 1},
    {0x214E, 0x214E, -28, 1},   {0x2170, 0x217F, -16, 1},   {0x2184, 0x2184, -1, 1},    {0x24D0, 0x24E9, -26, 1},
    {0x2C30, 0x2C5E, -48, 1},   {0x2C61, 0x2C61, -1, 1},    {0x2C68, 0x2C6C, -1, 2},    {0x2C76, 0x2C76, -1, 1},
    {0x2C81, 0x2CE3, -1, 2},    {0x2D00, 0x2D25, -7264, 1}, {0xFF41, 0xFF5A, -32, 1},
});

}  // namespace

char32_t upcased(char32_t scalar) {
    if (scalar > 0xFFFF) return scalar;
    // Finds the first run that starts after the scalar, so the run before it is the only one that
    // can hold it.
    const auto run = std::upper_bound(upcaseRuns.begin(), upcaseRuns.end(), scalar,
                                      [](char32_t unit, const UpcaseRun& each) { return unit < each.first; });
    // Units below U+0061, such as the capital A, have no run before them, and std::prev must not
    // step back from the beginning.
    if (run == upcaseRuns.begin()) return scalar;
    const UpcaseRun& found = *std::prev(run);
    // U+00F7 falls in the gap after the run ending at U+00F6 and stays. U+0102 lies within a run
    // of step 2 but at offset 1, so it stays too, while U+0101 becomes U+0100.
    if (scalar > found.last || (scalar - found.first) % found.step != 0) return scalar;
    // Added as signed numbers because many deltas are negative.
    return static_cast<char32_t>(static_cast<std::int32_t>(scalar) + found.delta);
}

std::u32string upcased(std::string_view name) {
    std::u32string scalars = UnicodeText::scalars(name);
    // One scalar replaces one scalar, so the length stays the same: U+00DF has no run and is not
    // spelled out as two letters.
    for (char32_t& scalar : scalars) scalar = upcased(scalar);
    return scalars;
}

}  // namespace sorvel::ExfatUpcase
