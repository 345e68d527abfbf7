// What the file kinds panel lists and how its rows read: the kinds with files or bytes, the figures,
// which row is highlighted, and the bytes of a picked colour.
#pragma once

#include "SorvelApp/Explore/Logic/KindLegend.h"
#include "file_kinds/ColorRGB8.h"
#include "file_kinds/FileKind.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sorvel::FileKindsList {

// The sum of totalSize over all kinds.
std::int64_t total(const std::vector<FileKind>& kinds);
// "%.1f%%" of part in total: 0.0 when the total is below 1, 100.0 at or above the whole.
std::string percentage(std::int64_t part, std::int64_t total);

// Kinds whose totalSize or fileCount is above 0, larger totalSize first, equal sizes in the given order.
std::vector<FileKind> listedKinds(const std::vector<FileKind>& kinds);

// "<size> · <percentage>".
std::string categoryFigures(const KindLegend::Entry& entry, std::int64_t total);
// "<size> · <count> files · <percentage>" ("files" whatever the count).
std::string kindFigures(const FileKind& kind, std::int64_t total);

// The highlight is exactly the ids of every kind of the category (also those without bytes).
bool isHighlighted(KindCategory category, const std::vector<FileKind>& kinds,
                   const std::set<std::int32_t>& highlighted);
// The highlight is exactly this one kind.
bool isHighlighted(const FileKind& kind, const std::set<std::int32_t>& highlighted);

// sRGB components in 0...1 to bytes, rounded half away from zero; values outside are held at the ends.
ColorRGB8 colorBytes(double red, double green, double blue);

}  // namespace sorvel::FileKindsList
