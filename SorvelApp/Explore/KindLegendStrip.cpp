/*
 * Turns the tree's kinds into a row of category buttons, all made anew on each setKinds() call. A
 * click only reports its category through toggle_, which is called unchecked and so must not be
 * empty; the pressed look follows from the highlighted set of the next call.
 */
#include "SorvelApp/Explore/KindLegendStrip.h"

#include "SorvelApp/Explore/Logic/KindLegend.h"
#include "SorvelApp/Explore/KindLegendButton.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"

#include <QtWidgets/QLayout>

namespace sorvel {

KindLegendStrip::KindLegendStrip(std::function<void(KindCategory)> toggle, QWidget* parent)
    : Box(Box::Axis::horizontal, Qt::AlignVCenter, 12, parent), toggle_(std::move(toggle)) {
    padding(Edges{0, 23, 8, 23});
    setAccessibleName(QStringLiteral("Kind legend"));
}

void KindLegendStrip::setKinds(const std::vector<FileKind>& kinds, const std::set<std::int32_t>& highlighted) {
    // Empties the row, trailing spacer included. Widgets go by deleteLater, since a click's
    // toggle_ may lead back here while that button is still emitting.
    while (QLayoutItem* item = stackLayout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const auto entries = KindLegend::entries(kinds);
    for (std::size_t i = 0; i < entries.size() && i < 8; ++i) {
        const auto& entry = entries[i];
        std::set<std::int32_t> ids;
        for (const auto& kind : kinds)
            if (kind.category == entry.category) ids.insert(kind.id);
        // For a category with kinds 3 and 7, only {3, 7} presses the button; {3} or {3, 7, 9} does
        // not.
        const bool isHighlighted = !highlighted.empty() && highlighted == ids;
        const QString label = qs(title(entry.category));
        auto* button = new KindLegendButton(entry.category, isHighlighted);
        button->setToolTip(QStringLiteral("Highlight ") + label.toLower() + QStringLiteral(" \u00B7 ") +
                           QString::fromStdString(sharedByteCountFormatter().string(entry.bytes)));
        Accessibility::setHint(button, QStringLiteral("Highlights these files in the treemap"));
        // Copied, as entry refers into a local list that is gone when a click arrives.
        const KindCategory category = entry.category;
        connect(button, &QAbstractButton::clicked, this, [this, category] { toggle_(category); });
        add(button);
    }
    addSpacer(0);
}

}  // namespace sorvel
