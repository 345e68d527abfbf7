/*
 * Small helpers shared by the developer views: they format byte counts, build styled text, empty a
 * box and add up sizes.
 */
#include "SorvelApp/Developer/DeveloperStorageViewParts.h"

#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace sorvel::DeveloperStorageViewParts {

QString byteCount(std::int64_t count) { return qs(sharedByteCountFormatter().string(count)); }

Text* styled(const QString& value, double size, std::optional<DynamicColor> color, std::optional<FontWeight> weight,
             bool wraps) {
    TextStyle style;
    style.size = size;
    style.color = color;
    style.weight = weight;
    style.wraps = wraps;
    return new Text(value, style);
}

// Safe for a redraw started by one of the box's own buttons: widgets are hidden at once but
// deleted later, while the layout items go immediately.
void clear(Box* box) {
    QLayout* layout = box->stackLayout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Adds through SaturatingMath so that a huge total does not wrap around; no findings give 0.
std::int64_t sum(const std::vector<DeveloperFinding>& findings) {
    std::int64_t total = 0;
    for (const auto& finding : findings) total = SaturatingMath::addBytes(total, finding.bytes);
    return total;
}

}  // namespace sorvel::DeveloperStorageViewParts
