// Accessibility names, hints, roles and hiding for any widget.
#pragma once

#include <QtCore/QString>
#include <QtGui/QAccessible>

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

}  // namespace sorvel::Accessibility
