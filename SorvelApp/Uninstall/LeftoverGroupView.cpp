/*
 * Builds one block of the list from a presentation, once: nothing here updates it later, so a
 * changed group or a toggled chevron needs a new block. The constructor lays out the header and,
 * for an open group, calls row() for each leftover. Clicks change no data here; they call the
 * actions with values fixed when the block was built, and the owner of the state decides what
 * follows.
 */
#include "SorvelApp/Uninstall/LeftoverGroupView.h"

#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

namespace {

// The box has no caption of its own, so the label reaches only assistive technology. The fixed
// size policy keeps it from stretching in its row.
SorvelCheckBoxToggle* checkBox(bool ticked, bool enabled, const std::string& label) {
    auto* box = new SorvelCheckBoxToggle(QString(), ticked);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setEnabled(enabled);
    Accessibility::setLabel(box, qs(label));
    return box;
}

// A hairline across the full width.
QWidget* hairline() {
    Box* line = VStack(Qt::AlignLeft, 0, {});
    line->background(SorvelPalette::line);
    line->setFixedHeight(1);
    return fillWidth(line);
}

}  // namespace

LeftoverGroupView::LeftoverGroupView(const LeftoverGroupPresentation& group, bool expanded, Actions actions,
                                     QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 0, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("leftoverGroup"));
    groupBox_ = checkBox(group.ticked, group.enabled, LeftoversPresentation::groupCheckLabel(group.id));
    // Fixed from the drawn state: a group drawn unticked sends true, a ticked one false. The box's
    // own state is not asked, so a second click before the block is replaced sends the same value
    // again.
    const bool tick = !group.ticked;
    connect(groupBox_, &QAbstractButton::clicked, this, [this, tick] { actions_.tickGroup(tick); });

    auto* symbol = new SymbolView("shippingbox", 20, SorvelPalette::violet);
    Box* tile = ZStack(Qt::AlignCenter, {symbol});
    tile->background(SorvelPalette::violetTint, Shape::rounded(10));
    fixedSize(tile, 38, 38);
    Accessibility::setHidden(tile);

    auto* identifier = new Text(qs(group.id), {.size = 12, .weight = FontWeight::semibold, .selectable = true});
    identifier->setObjectName(QStringLiteral("groupIdentifier"));
    auto* subtitle = new Text(qs(group.subtitle), {.size = 11, .color = SorvelPalette::inkMuted});
    auto* size =
        new Text(qs(group.size), {.size = 12, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
    size->setObjectName(QStringLiteral("groupSize"));

    // The direction is chosen at build time and a click does not turn it; the block built for the
    // other state brings the other symbol.
    chevron_ = new PlainButton(new SymbolView(expanded ? "chevron.up" : "chevron.down", 12, SorvelPalette::inkMuted));
    Accessibility::setLabel(chevron_, qs(LeftoversPresentation::groupExpandLabel(group.id)));
    connect(chevron_, &QAbstractButton::clicked, this, [this] { actions_.toggleExpanded(); });

    Box* header = HStack(Qt::AlignVCenter, 8,
                         {groupBox_, tile, VStack(Qt::AlignLeft, 4, {identifier, subtitle}), Spacer{}, size, chevron_});
    header->padding(Edges::symmetric(0, 12));
    add(fillWidth(header));
    // A closed group stops at its header, so a long list of closed groups costs no row widgets.
    if (!expanded) return;
    for (const auto& item : group.rows) add(fillWidth(row(item)));
}

QWidget* LeftoverGroupView::row(const LeftoverRowPresentation& item) {
    auto* box = checkBox(item.ticked, item.enabled, LeftoversPresentation::rowCheckLabel(item));
    // Copied because item belongs to the caller's presentation, while the click handlers live as
    // long as the block.
    const std::string path = item.path;
    const bool tick = !item.ticked;
    connect(box, &QAbstractButton::clicked, this, [this, path, tick] { actions_.tickItem(path, tick); });
    // Each call adds one box here and one button to revealButtons_, so index i in both belongs to
    // group.rows[i].
    itemBoxes_.push_back(box);

    auto* location = new Text(qs(item.location), {.size = 12, .weight = FontWeight::medium});
    // Shortened in the middle, so both the start of the path and the folder's own name stay
    // readable.
    auto* fullPath =
        new Text(qs(item.path),
                 {.size = 11, .color = SorvelPalette::inkMuted, .truncates = true, .truncationMode = Qt::ElideMiddle});
    fullPath->setObjectName(QStringLiteral("leftoverPath"));
    Box* names = VStack(Qt::AlignLeft, 2, {location, fullPath});
    if (item.note) {
        auto* note =
            new Text(qs(*item.note), {.size = 11,
                                      .color = item.noteIsProblem ? SorvelPalette::coralInk : SorvelPalette::inkMuted,
                                      .wraps = true});
        note->setObjectName(QStringLiteral("leftoverNote"));
        names->add(note);
    }
    // Lets the names take the spare width, which pushes the size and the folder button to the
    // right edge.
    names->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* size = new Text(qs(item.size), {.size = 11, .design = FontDesign::monospaced});
    size->setObjectName(QStringLiteral("leftoverSize"));
    auto* reveal = new PlainButton(new SymbolView("folder", 12, SorvelPalette::inkMuted));
    reveal->setToolTip(QStringLiteral("Show in Finder"));
    Accessibility::setLabel(reveal, qs(LeftoversPresentation::revealLabel(item)));
    connect(reveal, &QAbstractButton::clicked, this, [this, path] { actions_.reveal(path); });
    revealButtons_.push_back(reveal);

    Box* line = HStack(Qt::AlignVCenter, 10, {box, names, size, reveal});
    line->padding(Edges::symmetric(0, 8));
    // The line sits above the row, so it also parts the first row from the header, and none
    // follows the last row.
    return VStack(Qt::AlignLeft, 0, {hairline(), fillWidth(line)});
}

}  // namespace sorvel
