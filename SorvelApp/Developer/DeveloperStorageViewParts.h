// The small pieces every part of the Developer screen draws with: its byte counts, its text styles, emptying a
// slot, a group's total.
#pragma once

#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelScanner/Developer/DeveloperFinding.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvel::DeveloperStorageViewParts {

QString byteCount(std::int64_t count);
Text* styled(const QString& value, double size, std::optional<DynamicColor> color = std::nullopt,
             std::optional<FontWeight> weight = std::nullopt, bool wraps = false);
// Empties a slot; the old widgets go once the event that asked for the change is over.
void clear(Box* box);
std::int64_t sum(const std::vector<DeveloperFinding>& findings);

}  // namespace sorvel::DeveloperStorageViewParts
