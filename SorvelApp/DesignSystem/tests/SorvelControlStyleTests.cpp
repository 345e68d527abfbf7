// The design system's stock controls and picker paint in the palette of the scheme they are drawn in, with no
// style sheet.
#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/tests/FixedAppearanceTest.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtGui/QWheelEvent>

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <QtWidgets/QTreeView>
#include <QtWidgets/QHeaderView>
#include <gtest/gtest.h>

#include <vector>

namespace sorvel {
namespace {

class SorvelControlStyleTest : public test::FixedAppearanceTest {};

// The picker's box is the card surface of its window's scheme, light and dark, and its list is too.
TEST_F(SorvelControlStyleTest, PickerPaintsTheCardOfItsScheme) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        Environment::setColorScheme(&window, scheme);
        auto* picker = new SorvelPicker(&window);
        picker->addItem(QStringLiteral("Largest first"));
        picker->addItem(QStringLiteral("Name A\u2013Z"));
        picker->resize(picker->sizeHint());
        window.resize(200, 60);
        window.show();
        test::processEvents();
        const QImage shot = picker->grab().toImage();
        const QColor card = SorvelPalette::card.resolve(scheme);
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3).rgb(), card.rgb()) << static_cast<int>(scheme);
        EXPECT_GE(picker->height(), 26);

        picker->showPopup();
        test::processEvents();
        EXPECT_EQ(picker->view()->palette().color(QPalette::Base), card);
        EXPECT_EQ(picker->view()->palette().color(QPalette::Text), SorvelPalette::ink.resolve(scheme));
        picker->hidePopup();
    }
}

// Menus, the menu bar, fields, check boxes and the toolkit's own folder dialog take the palette of where they are
// drawn, and again once the appearance changes.
TEST_F(SorvelControlStyleTest, StockControlsFollowTheAppearance) {
    SorvelControlStyle style;
    QWidget window;
    auto* bar = new QMenuBar(&window);
    auto* menu = new QMenu(QStringLiteral("File"), &window);
    auto* box = new QCheckBox(&window);
    auto* folders = new QFileDialog(&window);
    folders->setOption(QFileDialog::DontUseNativeDialog);
    const std::vector<QWidget*> controls = {bar, menu, box, folders};
    for (QWidget* widget : controls) {
        widget->setStyle(&style);
        widget->ensurePolished();
    }
    EXPECT_EQ(bar->palette().color(QPalette::Window), SorvelPalette::canvas.resolve(ColorScheme::light));
    EXPECT_EQ(menu->palette().color(QPalette::Window), SorvelPalette::card.resolve(ColorScheme::light));
    EXPECT_EQ(menu->palette().color(QPalette::Highlight), SorvelPalette::violetTint.resolve(ColorScheme::light));
    EXPECT_EQ(box->palette().color(QPalette::Base), SorvelPalette::card.resolve(ColorScheme::light));

    SystemAppearance::instance().setColorSchemeOverride(ColorScheme::dark);
    for (QWidget* widget : controls) SorvelControlStyle::dress(widget);
    EXPECT_EQ(bar->palette().color(QPalette::Window), SorvelPalette::canvas.resolve(ColorScheme::dark));
    EXPECT_EQ(menu->palette().color(QPalette::Text), SorvelPalette::ink.resolve(ColorScheme::dark));
    // The dialog's list and field inherit its palette: none of it stays light.
    for (const auto role : {QPalette::Window, QPalette::Base})
        EXPECT_EQ(folders->palette().color(role), SorvelPalette::card.resolve(ColorScheme::dark));
    EXPECT_EQ(folders->findChild<QLineEdit*>()->palette().color(QPalette::Text),
              SorvelPalette::ink.resolve(ColorScheme::dark));
    // A disabled box in dark is no bright square: its surface is the dark card, its mark the dimmed ink; disabled
    // menu items are dimmed the same way, not in the muted ink that is nearly as bright as the ink in dark.
    EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::Base), SorvelPalette::card.resolve(ColorScheme::dark));
    const QColor dimmed = SorvelPalette::ink.withOpacity(0.45).resolve(ColorScheme::dark);
    EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::Text), dimmed);
    EXPECT_EQ(menu->palette().color(QPalette::Disabled, QPalette::Text), dimmed);
    for (QWidget* widget : controls) widget->setStyle(nullptr);
}

// The toolkit's folder dialog's own field shows as the app's fields do, the fill inside a hairline, in light and in
// dark, where the stock panel took the dialog's card colour and its outline was lost against it.
TEST_F(SorvelControlStyleTest, FolderDialogFieldHasTheFieldLook) {
    SorvelControlStyle style;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(static_cast<int>(scheme));
        QWidget window;
        Environment::setColorScheme(&window, scheme);
        auto* folders = new QFileDialog(&window);
        folders->setOption(QFileDialog::DontUseNativeDialog);
        folders->setStyle(&style);
        auto* field = folders->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setStyle(&style);
        field->clear();
        field->resize(200, 28);
        const QImage shot = field->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() - 8, shot.height() / 2).rgb(),
                  SorvelPalette::fill.resolve(scheme).rgb());
        EXPECT_EQ(shot.pixelColor(0, shot.height() / 2).rgb(), SorvelPalette::line.resolve(scheme).rgb());
        field->setStyle(nullptr);
        folders->setStyle(nullptr);
    }
}

// A picker laid out narrower than its choices opens a list wide enough for the longest of them, at either text size,
// in the application's style, which opens the list below the picker rather than as a menu over it.
TEST_F(SorvelControlStyleTest, APickersOpenListShowsItsLongestChoiceWhole) {
    SorvelControlStyle style;
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        QWidget window;
        Environment::setTextScale(&window, scale);
        auto* picker = new SorvelPicker(&window);
        picker->setStyle(&style);
        const QString longest = QStringLiteral("Least recently opened");
        for (const QString& choice : {QStringLiteral("Name"), QStringLiteral("Size"), longest}) picker->addItem(choice);
        window.resize(300, 200);
        window.show();
        picker->setGeometry(10, 10, 80, picker->sizeHint().height());
        test::processEvents();
        picker->showPopup();
        test::processEvents();
        const QAbstractItemView* list = picker->view();
        const QFont font = list->model()->index(2, 0).data(Qt::FontRole).value<QFont>();
        EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
        EXPECT_GT(list->viewport()->width(), QFontMetrics(font).horizontalAdvance(longest));
        picker->hidePopup();
    }
}

// Pickers, the design system's and the stock ones, set their choices at the text size of their window, and again
// when it changes; so do a picker's open list, the window's menus and the toolkit's own folder dialog.
TEST_F(SorvelControlStyleTest, PickersFollowTheTextSize) {
    SorvelControlStyle style;
    QWidget window;
    auto* picker = new SorvelPicker(&window);
    picker->addItem(QStringLiteral("Comfortable"));
    auto* stock = new QComboBox(&window);
    stock->setStyle(&style);
    stock->addItem(QStringLiteral("Size on disk"));
    stock->ensurePolished();
    auto* menu = new QMenu(&window);
    menu->setStyle(&style);
    menu->addAction(QStringLiteral("Dark"));
    menu->ensurePolished();
    const int standardMenu = menu->font().pixelSize();
    auto* folders = new QFileDialog(&window);
    folders->setOption(QFileDialog::DontUseNativeDialog);
    folders->setStyle(&style);
    folders->ensurePolished();
    auto* columns = new QTreeView(&window);
    QHeaderView* titles = columns->header();
    titles->setStyle(&style);
    titles->ensurePolished();
    // How far the drawn choice reaches, left of the chevron.
    const auto inkReach = [picker] {
        picker->resize(picker->sizeHint());
        const QImage shot = picker->grab().toImage();
        const QColor card = SorvelPalette::card.resolve(ColorScheme::light);
        int reach = 0;
        for (int x = 0; x < shot.width() - 22; ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (card.lightness() - shot.pixelColor(x, y).lightness() > 80) reach = x;
        return reach;
    };
    const int standardWidth = picker->sizeHint().width();
    const int standardReach = inkReach();
    Environment::setTextScale(&window, 1.3);
    const int larger = sorvelFont(12, std::nullopt, std::nullopt, 1.3).pixelSize();
    EXPECT_EQ(picker->font().pixelSize(), larger);
    EXPECT_EQ(stock->font().pixelSize(), larger);
    EXPECT_GT(picker->sizeHint().width(), standardWidth);
    EXPECT_GT(inkReach(), standardReach + 10) << "the choice is drawn at the larger size";
    EXPECT_GT(menu->font().pixelSize(), standardMenu);
    // The folder dialog's labels, rows and buttons, which take its font.
    EXPECT_EQ(folders->font().pixelSize(), larger);
    EXPECT_EQ(folders->findChild<QLineEdit*>()->font().pixelSize(), larger);
    // Column titles grow with their rows, and a change of appearance, which dresses every control again, keeps them so.
    const int largerTitles = sorvelFont(11, std::nullopt, std::nullopt, 1.3).pixelSize();
    EXPECT_EQ(titles->font().pixelSize(), largerTitles);
    SorvelControlStyle::dress(titles);
    EXPECT_EQ(titles->font().pixelSize(), largerTitles);
    picker->showPopup();
    const QAbstractItemView* list = picker->view();
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::FontRole).value<QFont>().pixelSize(), larger);
    EXPECT_GE(list->sizeHintForRow(0), QFontMetrics(picker->font()).height()) << "the open list's rows are as tall";
    picker->hidePopup();
    Environment::setTextScale(&window, 1.0);
    EXPECT_EQ(stock->font().pixelSize(), sorvelFont(12).pixelSize());
    EXPECT_EQ(folders->font().pixelSize(), sorvelFont(12).pixelSize());
    EXPECT_EQ(titles->font().pixelSize(), sorvelFont(11).pixelSize());
    stock->setStyle(nullptr);
    folders->setStyle(nullptr);
    titles->setStyle(nullptr);
}

// A turn of the wheel over a closed picker or stepper in a scrolling page scrolls the page and leaves its value, as
// when the person scrolls past it; nor does the wheel give it the focus.
TEST_F(SorvelControlStyleTest, TheWheelOverAClosedPickerScrollsThePage) {
    SorvelControlStyle style;
    auto* stock = new QComboBox;
    auto* picker = new SorvelPicker;
    for (QComboBox* box : {stock, static_cast<QComboBox*>(picker)})
        for (const char* title : {"50 MB", "100 MB", "500 MB", "1 GB"}) box->addItem(QString::fromLatin1(title));
    auto* stepper = new QSpinBox;
    stepper->setRange(0, 100);
    stepper->setValue(50);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (QWidget* control : std::initializer_list<QWidget*>{stock, picker, stepper}) column->addWidget(control);
    column->addSpacing(2000);
    ScrollView page(content);
    page.resize(300, 300);
    for (QWidget* control : std::initializer_list<QWidget*>{stock, picker, stepper}) {
        control->setStyle(&style);
        control->ensurePolished();
    }
    page.show();
    test::processEvents();
    QScrollBar* bar = page.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (QWidget* control : std::initializer_list<QWidget*>{stock, picker, stepper}) {
        SCOPED_TRACE(control->metaObject()->className());
        bar->setValue(0);
        const QPointF at = control->rect().center();
        QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control, &wheel);
        EXPECT_GT(bar->value(), 0);
        EXPECT_NE(control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
    }
    EXPECT_EQ(stock->currentIndex(), 0);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(stepper->value(), 50);
    for (QWidget* control : std::initializer_list<QWidget*>{stock, picker, stepper}) control->setStyle(nullptr);
}

}  // namespace
}  // namespace sorvel
