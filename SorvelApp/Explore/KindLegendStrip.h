// The strip of kind categories under the Files card: a button per category of the tree's kinds (at most eight,
// larger first), the highlighted one pressed; a click asks for its category's highlight.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "file_kinds/FileKind.h"
#include "file_kinds/KindCategory.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace sorvel {

class KindLegendStrip : public Box {
    Q_OBJECT

public:
    explicit KindLegendStrip(std::function<void(KindCategory)> toggle, QWidget* parent = nullptr);

    // The buttons for these kinds; a category is pressed when its kinds are exactly the highlighted ones.
    void setKinds(const std::vector<FileKind>& kinds, const std::set<std::int32_t>& highlighted);

private:
    std::function<void(KindCategory)> toggle_;
};

}  // namespace sorvel
