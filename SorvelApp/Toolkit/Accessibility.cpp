/*
 * Keeps a role, hiding, selection and one named action on ordinary widgets, as dynamic properties
 * and a child object, and hands them to Qt through an accessible interface built by a factory. The
 * setters for these register the factory first, store their data, and then drop an interface of
 * another class, so that the next query finds the data in place. The interface looks up hiding,
 * selection and the action at each query, so changing them needs no new interface. Labels and
 * hints go straight into Qt's own widget properties.
 */
#include "SorvelApp/Toolkit/Accessibility.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

namespace sorvel::Accessibility {

namespace {

constexpr const char* roleKey = "_sorvel_accessibleRole";
constexpr const char* hiddenKey = "_sorvel_accessibleHidden";
constexpr const char* selectedKey = "_sorvel_accessibleSelected";
constexpr const char* actionObjectName = "_sorvel_accessibleAction";

// The named action of a widget, kept as its child.
class NamedAction : public QObject {
public:
    explicit NamedAction(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(actionObjectName)); }
    QString name;
    std::function<void()> perform;
};

// Only direct children are searched, or the action of a nested widget would pass for this one's.
// The lookup goes through QObject and a dynamic_cast because NamedAction has no Q_OBJECT macro;
// the result is null when no action was set.
NamedAction* namedAction(const QWidget* widget) {
    return dynamic_cast<NamedAction*>(
        widget->findChild<QObject*>(QLatin1String(actionObjectName), Qt::FindDirectChildrenOnly));
}

// The interface of a widget that carries a role or hiding of ours.
class ToolkitAccessibleWidget : public QAccessibleWidget {
public:
    ToolkitAccessibleWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // A name set with setLabel wins; the visible text of a label or button stands in only when the
    // base class finds no name.
    QString text(QAccessible::Text kind) const override {
        QString result = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && result.isEmpty()) {
            if (auto* label = qobject_cast<QLabel*>(widget())) return label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) return button->text();
        }
        return result;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (const NamedAction* action = namedAction(widget())) names.append(action->name);
        return names;
    }

    void doAction(const QString& name) override {
        // A matching name ends here even when no function is stored; other names go on to the base
        // class.
        if (NamedAction* action = namedAction(widget()); action != nullptr && action->name == name) {
            if (action->perform) action->perform();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QAccessible::State state() const override {
        QAccessible::State result = QAccessibleWidget::state();
        // isHidden also looks at the ancestors, so a widget without the property itself can be
        // reported invisible.
        if (isHidden(widget())) result.invisible = true;
        if (widget()->property(selectedKey).toBool()) result.selected = true;
        // QAccessibleWidget knows nothing of buttons, so the check state has to be added here.
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button != nullptr && button->isCheckable()) {
            result.checkable = true;
            result.checked = button->isChecked();
        }
        return result;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    const QVariant role = widget->property(roleKey);
    const bool hidden = widget->property(hiddenKey).toBool();
    // Being set counts, not being true: an unselected tab gets our interface too and can report a
    // later selection.
    const bool selectable = widget->property(selectedKey).isValid();
    // Null leaves the widget to Qt's other factories.
    if (!role.isValid() && !hidden && !selectable && namedAction(widget) == nullptr) return nullptr;
    QAccessible::Role chosen = role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::Client;
    if (!role.isValid()) {
        if (qobject_cast<QLabel*>(widget) != nullptr) chosen = QAccessible::StaticText;
        if (qobject_cast<QAbstractButton*>(widget) != nullptr) chosen = QAccessible::Button;
    }
    return new ToolkitAccessibleWidget(widget, chosen);
}

void installFactory() {
    // The static initialiser runs once, so the factory is registered a single time however many
    // setters call this.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

// An interface made before the widget carried a role of ours is replaced by one of ours.
void refreshInterface(QWidget* widget) {
    // The query may itself build the interface through our factory, which is why callers store
    // their data first. One that is already ours stays.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing != nullptr && dynamic_cast<ToolkitAccessibleWidget*>(existing) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
}

}  // namespace

void setLabel(QWidget* widget, const QString& label) { widget->setAccessibleName(label); }

void setHint(QWidget* widget, const QString& hint) { widget->setAccessibleDescription(hint); }

void setRole(QWidget* widget, QAccessible::Role role) {
    installFactory();
    widget->setProperty(roleKey, static_cast<int>(role));
    refreshInterface(widget);
}

void setHeader(QWidget* widget) { setRole(widget, QAccessible::Heading); }

void setHidden(QWidget* widget, bool hidden) {
    installFactory();
    widget->setProperty(hiddenKey, hidden);
    refreshInterface(widget);
}

bool isHidden(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->property(hiddenKey).toBool()) return true;
        // The window itself is still checked, but not its parent, so hiding a main window does not
        // hide a dialog it owns.
        if (w->isWindow()) break;
    }
    return false;
}

void setSelected(QWidget* widget, bool selected) {
    installFactory();
    const QVariant before = widget->property(selectedKey);
    widget->setProperty(selectedKey, selected);
    // The first call only brings our interface in. After setSelected(w, false), a call with true
    // sends an event, and a second true sends none.
    if (!before.isValid()) {
        refreshInterface(widget);
        return;
    }
    if (before.toBool() == selected || !QAccessible::isActive()) return;
    QAccessible::State changed;
    // This marks which state changed, not its new value, so it is also set on deselection; the
    // value is read through state().
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void setAction(QWidget* widget, const QString& name, std::function<void()> perform) {
    installFactory();
    NamedAction* action = namedAction(widget);
    // A later call overwrites the existing child, which the interface finds by itself; only the
    // first one needs a refresh. The widget owns the action.
    const bool added = action == nullptr;
    if (added) action = new NamedAction(widget);
    action->name = name;
    action->perform = std::move(perform);
    if (added) refreshInterface(widget);
}

}  // namespace sorvel::Accessibility
