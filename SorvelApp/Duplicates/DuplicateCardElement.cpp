/*
 * Answers accessibility queries about the parts of the painted cards, which are not widgets of
 * their own. An element adds no state but a part address (row, part, copy) and asks the list for
 * the group, rectangle, focus and selection at the time of the call, so its answers follow the
 * list's present contents. The tree below a card or copy row is set in one place, children(), and
 * parent() is its inverse. Actions go back to the list, which does the work. The factory has to be
 * installed before Qt is first asked for the list's interface, since Qt keeps the interface it has
 * made.
 */
#include "SorvelApp/Duplicates/DuplicateCardElement.h"

#include "SorvelApp/Duplicates/Logic/DuplicateResults.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

using Part = DuplicateGroupList::Part;
using PartAddress = DuplicateGroupList::PartAddress;

DuplicateCardElement::DuplicateCardElement(DuplicateGroupList* list, PartAddress address)
    : PaintedElement(list), address_(address) {}

// An element can outlive the group it was made for, so the row is compared with the present group
// count. The sign is tested before the cast, because -1 as std::size_t would be a huge number.
bool DuplicateCardElement::isValid() const {
    return PaintedElement::isValid() && address_.row >= 0 && std::size_t(address_.row) < list()->groupCount();
}

// The order here is the index order that child() and indexOfChild() use. A card with two shown
// copies and a note gives header 0, keeper 1, copy rows 2 and 3, note 4. Parts without children,
// such as a link, give an empty vector, and so does a row that is no longer valid.
std::vector<PartAddress> DuplicateCardElement::children() const {
    std::vector<PartAddress> result;
    if (!isValid()) return result;
    const int row = address_.row;
    if (address_.part == Part::card) {
        result.push_back({row, Part::header, 0});
        result.push_back({row, Part::keeper, 0});
        for (std::size_t copy = 0; copy < list()->shownCopyCount(row); ++copy)
            result.push_back({row, Part::copyRow, copy});
        if (list()->hasHiddenNote(row)) result.push_back({row, Part::note, 0});
    } else if (address_.part == Part::copyRow) {
        result.push_back({row, Part::checkBox, address_.copy});
        result.push_back({row, Part::link, address_.copy});
    }
    return result;
}

// Goes one level towards the focus: a card answers with the focused copy row, and that row with
// its check box or link. The other parts have nothing below them and answer null.
QAccessibleInterface* DuplicateCardElement::focusChild() const {
    if (!isValid() || !list()->hasFocus()) return nullptr;
    const DuplicateGroupList::FocusItem& focus = list()->focusItem();
    if (focus.row != address_.row) return nullptr;
    if (address_.part == Part::card) return list()->accessiblePart({focus.row, Part::copyRow, focus.copy});
    if (address_.part == Part::copyRow && focus.copy == address_.copy)
        return list()->accessiblePart({focus.row, focus.link ? Part::link : Part::checkBox, focus.copy});
    return nullptr;
}

QAccessibleInterface* DuplicateCardElement::childAt(int x, int y) const {
    for (const PartAddress& address : children()) {
        QAccessibleInterface* part = list()->accessiblePart(address);
        // The point is in screen coordinates, and rect() is mapped to the screen as well. A part
        // with no area has an empty rectangle and is never hit; a point between parts gives null.
        if (part->rect().contains(x, y)) return part;
    }
    return nullptr;
}

QAccessibleInterface* DuplicateCardElement::parent() const {
    if (!list()) return nullptr;
    // Check boxes and links sit under the copy row with the same copy index; the remaining parts
    // sit directly under the card, whose address has copy 0. This must stay the reverse of
    // children(), or a reader walking up and down would end in another place.
    switch (address_.part) {
    case Part::card: return QAccessible::queryAccessibleInterface(list());
    case Part::checkBox:
    case Part::link: return list()->accessiblePart({address_.row, Part::copyRow, address_.copy});
    default: return list()->accessiblePart({address_.row, Part::card, 0});
    }
}

QAccessibleInterface* DuplicateCardElement::child(int index) const {
    const std::vector<PartAddress> all = children();
    if (index < 0 || std::size_t(index) >= all.size()) return nullptr;
    return list()->accessiblePart(all[std::size_t(index)]);
}

int DuplicateCardElement::childCount() const { return int(children().size()); }

int DuplicateCardElement::indexOfChild(const QAccessibleInterface* child) const {
    // The cast gives null for a null child as well as for an interface of another class, so both
    // end as -1.
    const auto* element = dynamic_cast<const DuplicateCardElement*>(child);
    if (element == nullptr) return -1;
    const std::vector<PartAddress> all = children();
    // Elements are matched by address and not by pointer, so a different element object for the
    // same part is still found.
    const auto found = std::ranges::find(all, element->address());
    return found == all.end() ? -1 : int(found - all.begin());
}

QString DuplicateCardElement::text(QAccessible::Text kind) const {
    if (!isValid()) return {};
    const DuplicateGroup& group = list()->group(address_.row);
    const std::string path = list()->shownCopyPath(address_.row, address_.copy);
    // The keeper has a fixed name, so its full path is given as the value. A check box gives its
    // copy's path as help, next to the shorter label it has as a name.
    if (kind == QAccessible::Value && address_.part == Part::keeper) return qs(group.keeper().url.path);
    if (kind == QAccessible::Help && address_.part == Part::checkBox) return qs(path);
    if (kind != QAccessible::Name) return {};
    switch (address_.part) {
    case Part::card: return qs(group.keeper().url.lastPathComponent());
    case Part::header: return qs(DuplicateResults::headerReading(group));
    case Part::keeper: return QStringLiteral("Kept copy");
    // The row is a plain container: what it has to say is read from its check box and link.
    case Part::copyRow: return {};
    case Part::checkBox: return qs(DuplicateResults::copyCheckBoxLabel(path));
    case Part::link: return qs(DuplicateResults::keepInsteadLabel(path));
    case Part::note: return qs(DuplicateResults::hiddenNote(DuplicateResults::hiddenCount(group)));
    }
    return {};
}

QRect DuplicateCardElement::rect() const {
    if (!isValid()) return {};
    const QRect local = list()->partRect(address_);
    // An empty rectangle is returned as a null one, so that mapping does not give a part without
    // area a position on the screen.
    if (local.isEmpty()) return {};
    return QRect(list()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role DuplicateCardElement::role() const {
    switch (address_.part) {
    case Part::card:
    case Part::copyRow: return QAccessible::Grouping;
    case Part::checkBox: return QAccessible::CheckBox;
    case Part::link: return QAccessible::Link;
    default: return QAccessible::StaticText;
    }
}

QAccessible::State DuplicateCardElement::state() const {
    QAccessible::State result;
    if (!isValid()) {
        result.invalid = true;
        return result;
    }
    const QRect local = list()->partRect(address_);
    // Parts scrolled out of the viewport stay in the tree and are marked offscreen. One visible
    // strip is enough to count as on screen.
    if (local.isEmpty() || !list()->viewport()->rect().intersects(local)) result.offscreen = true;
    // The states below belong to the two parts a user can operate; the rest are plain text or
    // containers.
    if (address_.part != Part::checkBox && address_.part != Part::link) return result;
    const DuplicateGroupList::FocusItem& focus = list()->focusItem();
    result.focusable = true;
    // The check box and the link of one copy share row and copy index, so the link flag decides
    // which of the two has the focus.
    result.focused = list()->hasFocus() && focus.row == address_.row && focus.copy == address_.copy &&
                     focus.link == (address_.part == Part::link);
    result.disabled = list()->isBusy();
    if (address_.part == Part::checkBox) {
        result.checkable = true;
        result.checked = list()->isCopySelected(list()->shownCopyPath(address_.row, address_.copy));
    }
    return result;
}

void* DuplicateCardElement::interface_cast(QAccessible::InterfaceType type) {
    // The cast selects the action base before the pointer becomes void*. The caller turns it
    // straight back into that type, so the address of another base would be wrong.
    if (type == QAccessible::ActionInterface && (address_.part == Part::checkBox || address_.part == Part::link))
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList DuplicateCardElement::actionNames() const {
    if (address_.part == Part::checkBox) return {toggleAction()};
    if (address_.part == Part::link) return {pressAction()};
    return {};
}

void DuplicateCardElement::doAction(const QString& actionName) {
    if (!isValid()) return;
    // The check box takes a press as well as the toggle it lists in actionNames(). A name that
    // fits neither part does nothing.
    if (address_.part == Part::checkBox && (actionName == toggleAction() || actionName == pressAction()))
        list()->toggleCopy(address_.row, address_.copy);
    else if (address_.part == Part::link && actionName == pressAction())
        list()->keepCopyInstead(address_.row, address_.copy);
}

// The list

DuplicateGroupListAccessible::DuplicateGroupListAccessible(DuplicateGroupList* list)
    : QAccessibleWidget(list, QAccessible::List) {}

// The cast holds because the constructor accepts nothing but a DuplicateGroupList as the widget.
DuplicateGroupList* DuplicateGroupListAccessible::list() const { return static_cast<DuplicateGroupList*>(widget()); }

int DuplicateGroupListAccessible::childCount() const { return int(list()->groupCount()); }

QAccessibleInterface* DuplicateGroupListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return list()->accessiblePart({index, Part::card, 0});
}

int DuplicateGroupListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* element = dynamic_cast<const DuplicateCardElement*>(child);
    // The list's direct children are the cards, so a header or check box is refused here even
    // though it has a row. For a card the row is the child index.
    if (element == nullptr || element->address().part != Part::card) return -1;
    return element->address().row < childCount() ? element->address().row : -1;
}

QAccessibleInterface* DuplicateGroupListAccessible::childAt(int x, int y) const {
    // The screen point is mapped to the viewport first. Whatever row comes back passes through the
    // range check in child(), so a row below 0 or past the last card gives null.
    return child(list()->cardRowAt(list()->viewport()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* DuplicateGroupListAccessible::focusChild() const {
    const DuplicateGroupList::FocusItem& focus = list()->focusItem();
    if (!list()->hasFocus() || focus.row < 0) return nullptr;
    // Goes straight to the focused check box or link, where the element's own focusChild() takes
    // one level at a time.
    return list()->accessiblePart({focus.row, focus.link ? Part::link : Part::checkBox, focus.copy});
}

namespace {

// Qt offers its factories objects of many classes; null leaves an object to the others.
QAccessibleInterface* listFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<DuplicateGroupList*>(object)) return new DuplicateGroupListAccessible(list);
    return nullptr;
}

}  // namespace

void installDuplicateCardElements() {
    // The static is initialised on the first call, so the factory is registered once and later
    // calls pass over it.
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace sorvel
