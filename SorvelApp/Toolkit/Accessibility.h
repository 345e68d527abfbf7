// Accessibility names, hints, roles and hiding for any widget.
#pragma once

#include <QtCore/QString>
#include <QtGui/QAccessible>

#include <functional>

class QWidget;

namespace sorvel::Accessibility {

void setLabel(QWidget* widget, const QString& label);
void setHint(QWidget* widget, const QString& hint);
// Presents the widget to assistive technologies with this role (heading, check box, ...).
void setRole(QWidget* widget, QAccessible::Role role);
void setHeader(QWidget* widget);
// A hidden widget (and all below it) is left out for assistive technologies.
void setHidden(QWidget* widget, bool hidden = true);
bool isHidden(const QWidget* widget);
// Reports the widget as the selected one of its group (a tab, an option); unselected widgets carry no extra state.
void setSelected(QWidget* widget, bool selected);
// Gives the widget one named action that assistive technologies can perform (replacing an earlier one).
void setAction(QWidget* widget, const QString& name, std::function<void()> perform);

}  // namespace sorvel::Accessibility
