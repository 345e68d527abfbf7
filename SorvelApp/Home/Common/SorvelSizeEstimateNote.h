// "About these sizes": a small caption whose tooltip and accessibility value say that sizes are estimates and
// that cleanup deletes for good.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class SorvelSizeEstimateNote : public Box {
    Q_OBJECT

public:
    static constexpr const char* title = "About these sizes";
    static constexpr const char* explanation =
        "Sizes are estimates of the space these files use. Cleanup deletes files permanently; they don’t go to the "
        "Trash. Files shared with other items or kept in snapshots can free less.";

    explicit SorvelSizeEstimateNote(QWidget* parent = nullptr);
};

}  // namespace sorvel
