/*
 * Checks the accessibility helpers on live Qt widgets: a heading, a hidden widget with a child
 * inside it and a hint on the root are set up first, then read back through Qt's accessible
 * interfaces and the helpers' own query.
 */
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QAccessible>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(Accessibility, RolesLabelsHintsAndHiding) {
    QWidget root;
    auto* heading = new Text(QStringLiteral("Confirm removal"), {}, &root);
    Accessibility::setHeader(heading);
    auto* decoration = new QWidget(&root);
    Accessibility::setHidden(decoration);
    auto* inside = new QWidget(decoration);
    Accessibility::setHint(&root, QStringLiteral("A hint"));

    QAccessibleInterface* headingInterface = QAccessible::queryAccessibleInterface(heading);
    ASSERT_NE(headingInterface, nullptr);
    EXPECT_EQ(headingInterface->role(), QAccessible::Heading);
    EXPECT_EQ(headingInterface->text(QAccessible::Name), QStringLiteral("Confirm removal"));

    QAccessibleInterface* hiddenInterface = QAccessible::queryAccessibleInterface(decoration);
    ASSERT_NE(hiddenInterface, nullptr);
    EXPECT_TRUE(hiddenInterface->state().invisible);
    // Nothing was set on `inside` itself: it counts as hidden because its parent is.
    EXPECT_TRUE(Accessibility::isHidden(inside));
    EXPECT_FALSE(Accessibility::isHidden(heading));
    EXPECT_EQ(root.accessibleDescription(), QStringLiteral("A hint"));
}

}  // namespace
}  // namespace sorvel
