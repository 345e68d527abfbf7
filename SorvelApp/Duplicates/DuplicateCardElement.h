// What assistive technologies see of the painted group cards: the list holds one container per group, and each
// holds the header as one text, the kept copy, a row per shown copy with its check box and link, and the note.
#pragma once

#include "SorvelApp/Duplicates/DuplicateGroupList.h"
#include "SorvelApp/Toolkit/PaintedElement.h"

#include <QtWidgets/QAccessibleWidget>

namespace sorvel {

class DuplicateCardElement : public PaintedElement {
public:
    DuplicateCardElement(DuplicateGroupList* list, DuplicateGroupList::PartAddress address);

    bool isValid() const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    const DuplicateGroupList::PartAddress& address() const { return address_; }

private:
    std::vector<DuplicateGroupList::PartAddress> children() const;

    DuplicateGroupList* list() const { return static_cast<DuplicateGroupList*>(owner()); }

    DuplicateGroupList::PartAddress address_;
};

// The list's own interface: a list whose children are the cards.
class DuplicateGroupListAccessible : public QAccessibleWidget {
public:
    explicit DuplicateGroupListAccessible(DuplicateGroupList* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    DuplicateGroupList* list() const;
};

// Makes the list's interfaces ours; safe to call more than once.
void installDuplicateCardElements();

}  // namespace sorvel
