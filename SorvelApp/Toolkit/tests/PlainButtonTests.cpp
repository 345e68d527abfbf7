#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtGui/QImage>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// A highlighted row keeps the highlight of the appearance it is drawn in: switched while it shows, it must not keep
// the other appearance's colour until something sets it again.
TEST(PlainButton, TheHighlightFollowsTheAppearance) {
    constexpr DynamicColor highlight{{0xEEEDFD}, {0x24213D}};
    QWidget root;
    root.resize(120, 40);
    auto* button = new PlainButton(new QLabel, &root);
    button->setGeometry(0, 0, 120, 40);
    button->setHighlightColor(highlight);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark, ColorScheme::light}) {
        Environment::setColorScheme(&root, scheme);
        test::processEvents();
        EXPECT_EQ(button->grab().toImage().pixelColor(2, 2), highlight.resolve(scheme))
            << (scheme == ColorScheme::dark ? "dark" : "light");
    }
}

}  // namespace
}  // namespace sorvel
