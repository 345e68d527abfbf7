// Renders every component in light and dark, at the standard and the largest text size, to PNG files
// under build/screenshots/design/ for people to look at, and checks their structure.
#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelBrandLogo.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCard.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPill.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelSheet.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/DesignSystem/SorvelSuccessBadge.h"
#include "SorvelApp/DesignSystem/SorvelWindowChrome.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/tests/FixedAppearanceTest.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QAbstractAnimation>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace sorvel {
namespace {

// One rendering of the gallery. The name serves as the trace label of a failure and as part of the
// PNG file name, so it has to be unique and fit for a file name.
struct Variant {
    ColorScheme scheme;
    double scale;
    const char* name;
};

// The scales are compared with 1.0 exactly in the checks below, which works because they are
// written here as literals and not calculated.
const Variant variants[] = {
    {ColorScheme::light, 1.0, "light-standard"},
    {ColorScheme::dark, 1.0, "dark-standard"},
    {ColorScheme::light, 1.3, "light-larger"},
    {ColorScheme::dark, 1.3, "dark-larger"},
};

// The named widgets a test looks at after rendering.
struct Gallery {
    // Owns the whole widget tree. The raw pointers below refer to widgets inside it and dangle
    // once the window is destroyed, so a Gallery must be kept for as long as they are used.
    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
    SorvelPageHeader* header = nullptr;
    SorvelCard* card = nullptr;
    SorvelButton* primaryButton = nullptr;
    SorvelPillButton* pillPrimary = nullptr;
    SorvelPillButton* pillSmall = nullptr;
    SorvelProgressBar* halfBar = nullptr;
    SorvelStatusChip* readyChip = nullptr;
    SorvelAppTile* mailTile = nullptr;
    SorvelCheckBox* checkedBox = nullptr;
};

// Returns a text without a parent; the stack it is placed in takes it over. The other builders
// here hand back their widgets in the same way.
Text* caption(const QString& text) {
    return new Text(text,
                    {.size = 11, .weight = FontWeight::semibold, .tracking = 0.6, .color = SorvelPalette::inkMuted});
}

// The result is a SorvelCard behind a QWidget pointer. buildGallery() casts it back for the
// palette section, so the outermost widget has to stay a SorvelCard.
QWidget* section(const QString& title, QWidget* content) {
    auto* eyebrow = new SorvelEyebrow(title, SorvelPalette::violet);
    return new SorvelCard(VStack(Qt::AlignLeft, 16, {eyebrow, content}));
}

QWidget* swatch(const char* name, DynamicColor color) {
    // A box without children has no content to give it a size, hence the fixed size below. The
    // border keeps a colour visible that equals the surface behind it, such as "card" on a card.
    auto* chip = new Box(Box::Axis::vertical, {}, 0);
    chip->background(color, Shape::rounded(10))->border(SorvelPalette::line, 1);
    fixedSize(chip, 96, 40);
    auto* label = new Text(QString::fromLatin1(name), {.size = 10, .color = SorvelPalette::inkMuted});
    return VStack(Qt::AlignLeft, 6, {chip, label});
}

QWidget* paletteGrid() {
    // Holds dynamic colours instead of resolved ones, so one table serves both schemes and the
    // window's scheme decides what is drawn.
    const std::pair<const char*, DynamicColor> members[] = {
        {"canvas", SorvelPalette::canvas},
        {"card", SorvelPalette::card},
        {"fill", SorvelPalette::fill},
        {"ink", SorvelPalette::ink},
        {"inkMuted", SorvelPalette::inkMuted},
        {"line", SorvelPalette::line},
        {"divider", SorvelPalette::divider},
        {"softLine", SorvelPalette::softLine},
        {"violet", SorvelPalette::violet},
        {"violetFill", SorvelPalette::violetFill},
        {"violetTint", SorvelPalette::violetTint},
        {"violetMuted", SorvelPalette::violetMuted},
        {"lavender", SorvelPalette::lavender},
        {"lavenderLine", SorvelPalette::lavenderLine},
        {"track", SorvelPalette::track},
        {"raised", SorvelPalette::raised},
        {"green", SorvelPalette::green},
        {"greenTint", SorvelPalette::greenTint},
        {"greenFill", SorvelPalette::greenFill},
        {"amber", SorvelPalette::amber},
        {"amberTint", SorvelPalette::amberTint},
        {"amberFill", SorvelPalette::amberFill},
        {"coral", SorvelPalette::coral},
        {"coralInk", SorvelPalette::coralInk},
        {"coralFill", SorvelPalette::coralFill},
        {"coralFixed", SorvelPalette::coralFixed},
    };
    Box* rows = VStack(Qt::AlignLeft, 14, {});
    Box* row = nullptr;
    int column = 0;
    for (const auto& [name, color] : members) {
        // Starts a new row at columns 0, 9, 18 and so on; the 26 colours give rows of 9, 9 and 8.
        // Since 0 qualifies, row is set before its first use.
        if (column % 9 == 0) {
            row = HStack(Qt::AlignTop, 12, {});
            // The row joins the grid while still empty and is filled afterwards through the same
            // pointer.
            rows->add(row);
        }
        row->add(swatch(name, color));
        ++column;
    }
    Box* series = HStack(Qt::AlignVCenter, 8, {caption(QStringLiteral("SERIES"))});
    // Runs over the palette's own array, so a series colour added there appears here without a
    // change to this code.
    for (std::size_t i = 0; i < SorvelPalette::series.size(); ++i) {
        auto* dot = new Box(Box::Axis::vertical, {}, 0);
        dot->background(SorvelPalette::series[i], Shape::circle());
        fixedSize(dot, 14, 14);
        series->add(dot);
    }
    rows->add(series);
    return rows;
}

// Lays out the buttons in their enabled and disabled forms. The three that the test measures are
// stored in the gallery; the others are there for the picture and have no checks of their own.
QWidget* buttonsSection(Gallery& gallery) {
    gallery.primaryButton = new SorvelButton(QStringLiteral("Scan again"), true);
    auto* secondary = new SorvelButton(QStringLiteral("Show in Finder"), false);
    auto* disabled = new SorvelButton(QStringLiteral("Unavailable"), true);
    // Disabled after construction, as the buttons take no such argument here.
    disabled->setEnabled(false);
    gallery.pillPrimary = new SorvelPillButton(QStringLiteral("Start cleanup"), true);
    auto* pillSecondary = new SorvelPillButton(QStringLiteral("Review items"), false);
    // The third argument selects the small form, for which the test expects a height of 30 instead
    // of 40 at the standard text size.
    gallery.pillSmall = new SorvelPillButton(QStringLiteral("Small"), true, true);
    auto* pillSmallSecondary = new SorvelPillButton(QStringLiteral("Skip"), false, true);
    auto* pillDisabled = new SorvelPillButton(QStringLiteral("Waiting"), true);
    pillDisabled->setEnabled(false);
    auto* pillSecondaryDisabled = new SorvelPillButton(QStringLiteral("Not now"), false);
    pillSecondaryDisabled->setEnabled(false);
    auto* link = new SorvelLinkButton(QStringLiteral("Learn more"));
    auto* textLink =
        SorvelLinkButton::textLink(QStringLiteral("Open Full Disk Access settings"), SorvelPalette::coralInk, 12);
    return VStack(
        Qt::AlignLeft, 14,
        {HStack(Qt::AlignVCenter, 12,
                {caption(QStringLiteral("STANDARD")), gallery.primaryButton, secondary, disabled}),
         HStack(Qt::AlignVCenter, 12,
                {caption(QStringLiteral("PILL")), gallery.pillPrimary, pillSecondary, pillDisabled,
                 pillSecondaryDisabled}),
         HStack(Qt::AlignVCenter, 12, {caption(QStringLiteral("SMALL")), gallery.pillSmall, pillSmallSecondary}),
         HStack(Qt::AlignVCenter, 18, {caption(QStringLiteral("LINKS")), link, textLink})});
}

// Stores the ready chip, whose background the test samples; the other chips, the pills and the
// notice appear in the picture alone.
QWidget* labelsSection(Gallery& gallery) {
    gallery.readyChip =
        new SorvelStatusChip(QStringLiteral("Ready"), SorvelStatusChip::Tone::ready, std::string("checkmark"));
    // One chip for each tone used here. The neutral one is given no symbol, which shows the chip
    // with its text alone.
    auto* chips = HStack(
        Qt::AlignVCenter, 10,
        {gallery.readyChip,
         new SorvelStatusChip(QStringLiteral("Needs attention"), SorvelStatusChip::Tone::attention,
                              std::string("exclamationmark.triangle")),
         new SorvelStatusChip(QStringLiteral("Scanning"), SorvelStatusChip::Tone::violet, std::string("sparkles")),
         new SorvelStatusChip(QStringLiteral("Skipped"), SorvelStatusChip::Tone::neutral)});
    auto* pills = HStack(Qt::AlignVCenter, 10,
                         {new SorvelPill(QStringLiteral("Recommended")), new SorvelPill(QStringLiteral("2.4 GB")),
                          new SorvelPill(QStringLiteral("Safe to remove"))});
    auto* notice = new SorvelNotice(
        QStringLiteral("Sorvel only removes items you have reviewed. Files in use by a running app are "
                       "skipped and listed, so you can quit the app and try again."),
        "lock.shield");
    return VStack(Qt::AlignLeft, 14, {chips, pills, notice});
}

QWidget* controlsSection(Gallery& gallery) {
    gallery.checkedBox = new SorvelCheckBox(true);
    auto* toggleOn = new SorvelCheckBoxToggle(QStringLiteral("Empty the Trash afterwards"), true);
    auto* toggleOff = new SorvelCheckBoxToggle(QStringLiteral("Include Mac-wide caches"), false);
    auto* toggleDisabled = new SorvelCheckBoxToggle(QStringLiteral("Requires the helper"), false);
    toggleDisabled->setEnabled(false);
    // Passing std::nullopt means that there is no icon, so the tile has to draw itself from the
    // name. The test samples the colour it gets for "Mail", so another name here would need
    // another expected colour.
    gallery.mailTile = new SorvelAppTile(QStringLiteral("Mail"), std::nullopt, 44);
    // 88 pixels are twice the tile's 44 points, which suits the scale of 2.0 at which show()
    // renders the page.
    QImage icon(88, 88, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted. The
    // corners outside the rounded shape stay transparent.
    icon.fill(Qt::transparent);
    {
        // The inner block destroys the painter, and so ends the painting, before the image is
        // handed to a tile.
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 88, 88);
        gradient.setColorAt(0, QColor(0x7F, 0xC8, 0xA9));
        gradient.setColorAt(1, QColor(0x37, 0x71, 0x54));
        painter.fillPath(Shape::rounded(24).path(QRectF(0, 0, 88, 88)), gradient);
        painter.setBrush(QColor(255, 255, 255, 220));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(44, 44), 18, 18);
    }
    // Besides ordinary names the row holds a single letter, a lowercase name that starts with a
    // letter outside ASCII, an empty name, a tile with a real icon and a dimmed one.
    Box* tiles =
        HStack(Qt::AlignVCenter, 12,
               {gallery.mailTile, new SorvelAppTile(QStringLiteral("Safari"), std::nullopt, 44),
                new SorvelAppTile(QStringLiteral("Xcode"), std::nullopt, 44),
                new SorvelAppTile(QStringLiteral("A"), std::nullopt, 44),
                new SorvelAppTile(QStringLiteral("übersicht"), std::nullopt, 44),
                new SorvelAppTile(QString(), std::nullopt, 44), new SorvelAppTile(QStringLiteral("Numbers"), icon, 44),
                new SorvelAppTile(QStringLiteral("Dimmed"), std::nullopt, 44, true)});
    return VStack(Qt::AlignLeft, 16,
                  {HStack(Qt::AlignVCenter, 14,
                          {gallery.checkedBox, new SorvelCheckBox(false), caption(QStringLiteral("ON AND OFF"))}),
                   VStack(Qt::AlignLeft, 10, {toggleOn, toggleOff, toggleDisabled}), tiles});
}

QWidget* indicatorsSection(Gallery& gallery) {
    // Covers the step dots with and without a number, two spinner sizes and the success badge. The
    // optional second argument is the number, so std::nullopt has to be passed explicitly where
    // the third one is needed.
    Box* dots =
        HStack(Qt::AlignVCenter, 12,
               {new SorvelStepDot(SorvelStepState::done), new SorvelStepDot(SorvelStepState::now, 2),
                new SorvelStepDot(SorvelStepState::now, std::nullopt, true), new SorvelStepDot(SorvelStepState::wait),
                new SorvelStepDot(SorvelStepState::todo, 5), new SorvelStepDot(SorvelStepState::todo),
                new SorvelSpinner(18, SorvelPalette::violet), new SorvelSpinner(24, SorvelPalette::green),
                new SorvelSuccessBadge(SorvelPalette::greenFill, 44)});
    // The test relies on this fraction and on the width of 200 set below: the fill ends at 0.5 *
    // 200 = 100, and the colour is sampled on either side of that point.
    gallery.halfBar = new SorvelProgressBar(0.5, 8, SorvelPalette::violetFill);
    fixedSize(gallery.halfBar, 200, 8);
    auto* zero = new SorvelProgressBar(0.0, 8, SorvelPalette::violetFill);
    fixedSize(zero, 200, 8);
    // A fraction above 1 on purpose: the picture shows what the bar makes of it under the caption
    // FULL.
    auto* full = new SorvelProgressBar(1.5, 8, SorvelPalette::greenFill);
    fixedSize(full, 200, 8);
    // No fraction at all stands for progress of unknown extent.
    auto* sweeping = new SorvelProgressBar(std::nullopt, 8, SorvelPalette::violetFill);
    fixedSize(sweeping, 200, 8);
    auto* thick = new SorvelProgressBar(0.72, 12, SorvelPalette::amberFill);
    fixedSize(thick, 320, 12);
    // The fixed caption width lines the bars up: each starts at 110 + 12 = 122 points, however
    // long its caption is.
    auto labelled = [](const QString& label, QWidget* bar) {
        auto* text = caption(label);
        fixedSize(text, 110, 16);
        return HStack(Qt::AlignVCenter, 12, {text, bar});
    };
    Box* bars = VStack(Qt::AlignLeft, 12,
                       {labelled(QStringLiteral("HALF"), gallery.halfBar), labelled(QStringLiteral("EMPTY"), zero),
                        labelled(QStringLiteral("FULL"), full), labelled(QStringLiteral("UNKNOWN"), sweeping),
                        labelled(QStringLiteral("TALLER"), thick)});
    return VStack(Qt::AlignLeft, 18, {dots, bars});
}

QWidget* sheetSection() {
    // The spacer takes up the free width and pushes the size to the right edge. That needs a line
    // wider than its contents, which is why both lines are told to fill the width below.
    auto panelLine = [](const QString& name, const QString& size) {
        return HStack(Qt::AlignVCenter, 8,
                      {new SymbolView("folder", 13, SorvelPalette::violet), new Text(name, {.size = 13}), Spacer{},
                       new Text(size, {.size = 12, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted})});
    };
    Box* line1 = panelLine(QStringLiteral("Xcode derived data"), QStringLiteral("14.2 GB"));
    Box* line2 = panelLine(QStringLiteral("Simulator caches"), QStringLiteral("3.1 GB"));
    fillWidth(line1);
    fillWidth(line2);
    // The sheet is placed in the page as an ordinary widget, without a sheet window, so it appears
    // in the same picture as the other components.
    auto* sheet = new SorvelSheet(
        480, {new SorvelSheetTitle(
                  QStringLiteral("Quit apps before cleaning?"),
                  QStringLiteral("Two apps still use files in this selection. Sorvel asks them to quit so that "
                                 "nothing they have open is lost.")),
              new SorvelSheetPanel({line1, line2}),
              HStack(Qt::AlignVCenter, 10,
                     {Spacer{}, new SorvelPillButton(QStringLiteral("Cancel"), false),
                      new SorvelPillButton(QStringLiteral("Quit and clean"), true)})});
    // As its sheet window shows it: a rounded panel.
    sheet->shape(Shape::rounded(16))->border(SorvelPalette::line, 1);
    return sheet;
}

QWidget* brandAndMascotSection() {
    auto* wordmark = new SorvelBrandLogo(SorvelBrandLogoStyle::wordmark, SorvelBrandContrast::automatic, true);
    fixedSize(wordmark, 150, 48);
    // Asks for the light contrast whatever the scheme, next to the wordmark above that picks its
    // contrast automatically.
    auto* plated = new SorvelBrandLogo(SorvelBrandLogoStyle::wordmark, SorvelBrandContrast::light, true);
    fixedSize(plated, 150, 48);
    auto* mark = new SorvelBrandLogo(SorvelBrandLogoStyle::mark, SorvelBrandContrast::automatic, false);
    fixedSize(mark, 30, 30);
    auto* bigMark = new SorvelBrandLogo(SorvelBrandLogoStyle::mark, SorvelBrandContrast::automatic, false);
    fixedSize(bigMark, 64, 64);
    // The movies' first frames, and under reduced motion the stills.
    auto mascotRow = [](bool stills) {
        Box* row = HStack(Qt::AlignBottom, 10, {});
        for (SorvelMascotPose pose : MascotPose::allCases) {
            auto* mascot = new SorvelMascotView(pose, false, true);
            fixedSize(mascot, 120, 120);
            const std::string_view name = MascotPose::resourceName(pose);
            // A string_view need not end in a null character, so its length is passed along with
            // the pointer.
            auto* label = new Text(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
                                       (stills ? QStringLiteral(" still") : QString()),
                                   {.size = 11, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignCenter});
            fixedSize(label, 120, 16);
            row->add(VStack(Qt::AlignHCenter, 4, {mascot, label}));
        }
        // Set on this row alone. The setting reaches the mascots below it and leaves the other row
        // moving, and it comes last so that it finds the views already in place.
        if (stills) Environment::setReduceMotion(row, true);
        return row;
    };
    return VStack(Qt::AlignLeft, 18,
                  {HStack(Qt::AlignVCenter, 24, {wordmark, plated, bigMark, mark}), mascotRow(false), mascotRow(true)});
}

// Builds the window for one variant. The sections fill in the gallery's pointers while they are
// created, so the gallery is complete once this returns.
Gallery buildGallery(const Variant& variant) {
    Gallery gallery;
    auto* chrome = new SorvelWindowChrome;
    // The window is owned from the start; the other widgets come under it when the page is added
    // to its layout at the end.
    gallery.window.reset(chrome);
    // Set on the window, so that every widget later placed below it takes the variant's scheme,
    // scale and section title from here.
    Environment::setColorScheme(chrome, variant.scheme);
    Environment::setTextScale(chrome, variant.scale);
    Environment::setSectionTitle(chrome, QStringLiteral("Gallery"));
    gallery.header = new SorvelPageHeader(QStringLiteral("Design system"),
                                          QStringLiteral("Every shared component of Sorvel, in light and dark, at the "
                                                         "standard and the largest text size."));
    // The cast is valid because section() creates a SorvelCard.
    gallery.card = static_cast<SorvelCard*>(section(QStringLiteral("Palette"), paletteGrid()));
    Box* left = VStack(Qt::AlignLeft, 18,
                       {section(QStringLiteral("Buttons and links"), buttonsSection(gallery)),
                        section(QStringLiteral("Labels and notices"), labelsSection(gallery)),
                        section(QStringLiteral("Check boxes and tiles"), controlsSection(gallery)),
                        section(QStringLiteral("Progress and status"), indicatorsSection(gallery))});
    Box* right = VStack(Qt::AlignLeft, 18,
                        {section(QStringLiteral("Sheet"), sheetSection()),
                         section(QStringLiteral("Brand and mascot"), brandAndMascotSection())});
    // The left column takes the width that the right one leaves.
    fillWidth(left);
    Box* columns = HStack(Qt::AlignTop, 18, {left, right});
    fillWidth(columns);
    Box* page = VStack(Qt::AlignLeft, 22, {gallery.header, gallery.card, columns});
    page->padding(Edges::symmetric(36, 32));
    gallery.page = page;
    auto* layout = new QVBoxLayout(chrome);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the page to the layout makes the window its parent. From then on the window's values
    // reach the page, and deleting the window deletes the page.
    layout->addWidget(page);
    // With a fixed width the height follows from the contents, which is how show() works it out.
    chrome->setFixedWidth(1360);
    return gallery;
}

// Brings every animation to a fixed picture: finite ones to their end, repeating ones part-way.
void settleAnimations(QWidget* root) {
    for (QAbstractAnimation* animation : root->findChildren<QAbstractAnimation*>()) {
        // An animation inside a group gets its time from the group, and the group is itself found
        // by this search, so moving the members directly would work against it. Animations that
        // are not running have no picture to settle.
        if (animation->group() != nullptr || animation->state() != QAbstractAnimation::Running) continue;
        // A negative loop count means endless repetition. Such an animation has no end to jump to,
        // so it is paused first, which keeps the time from running on, and then set to 35 % of one
        // loop: 350 for a duration of 1000.
        if (animation->loopCount() < 0) {
            animation->pause();
            animation->setCurrentTime(animation->duration() * 35 / 100);
        } else {
            // The total duration includes the repeats, so this jumps to the end of the last one,
            // where Qt stops the animation.
            animation->setCurrentTime(animation->totalDuration());
        }
    }
}

// Shows the window at the height its contents need and returns a picture of it with animations
// held still, so that the colours sampled from it do not depend on timing.
QImage show(QWidget* window) {
    window->show();
    // QWidget::heightForWidth() returns -1 where height does not depend on width; the size hint is
    // used in that case.
    window->resize(window->width(), window->heightForWidth(window->width()) > 0
                                        ? window->heightForWidth(window->width())
                                        : window->sizeHint().height());
    // Lets the pending layout and show events run first, so that animations started by them are
    // found. The second round after settling delivers the updates caused by the new animation
    // times.
    test::processEvents();
    settleAnimations(window);
    test::processEvents();
    // Resolved with the window's own scheme, so the backdrop matches the variant being drawn.
    const QColor canvas = SorvelPalette::canvas.resolve(Environment::of(window).colorScheme);
    return test::render(window, 2.0, canvas);
}

// Reads the colour at a point given in the widget's own coordinates. The widget must lie below
// root, as mapTo() requires. Fractions are rounded to whole points first, so a y of 1.5 is read at
// 2.
QColor sample(const QImage& image, QWidget* root, QWidget* widget, QPointF at) {
    const QPoint inRoot = widget->mapTo(root, at.toPoint());
    return test::pixelAt(image, inRoot.x(), inRoot.y());
}

using GalleryTest = test::FixedAppearanceTest;

TEST_F(GalleryTest, EveryComponentInBothSchemesAtBothTextSizes) {
    const QString folder = test::screenshotFolder(QStringLiteral("design"));
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        // Created anew in each pass, so the previous window and its widgets are gone before the
        // next variant is built.
        Gallery gallery = buildGallery(variant);
        const QImage image = show(gallery.window.get());
        // An empty folder name means that no pictures are wanted; the checks below run either way.
        if (!folder.isEmpty()) {
            EXPECT_TRUE(image.save(folder + QStringLiteral("/gallery-") + QLatin1String(variant.name) +
                                   QStringLiteral(".png")));
        }
        QWidget* root = gallery.window.get();
        const ColorScheme scheme = variant.scheme;

        // The page lies on the canvas; the card on its surface.
        EXPECT_TRUE(test::near(test::pixelAt(image, 4, 4), SorvelPalette::canvas.resolve(scheme)));
        // Twelve points in from the left edge at half height, which lies beside the card's
        // contents, so the surface itself is read.
        EXPECT_TRUE(test::near(sample(image, root, gallery.card, QPointF(12, gallery.card->height() / 2.0)),
                               SorvelPalette::card.resolve(scheme)));
        // The header's eyebrow names the section, the title keeps 24 points at every size.
        EXPECT_EQ(gallery.header->eyebrow()->text(), QStringLiteral("GALLERY"));
        EXPECT_TRUE(gallery.header->eyebrow()->isVisible());
        EXPECT_EQ(gallery.header->title()->font().pixelSize(), 24);
        // The subtitle does follow the text scale, unlike the title: 13 * 1.3 = 16.9 is rounded to
        // 17.
        EXPECT_EQ(gallery.header->subtitle()->font().pixelSize(), variant.scale > 1 ? 17 : 13);

        // Buttons: the primary fill follows the scheme; pill heights are at least 40 and 30.
        const QColor primaryFill = scheme == ColorScheme::dark ? QColor(0xA8, 0x9A, 0xED) : QColor(0x57, 0x52, 0xC5);
        // Three points below the top edge, above the label, so that no letter is sampled.
        EXPECT_TRUE(test::near(
            sample(image, root, gallery.primaryButton, QPointF(gallery.primaryButton->width() / 2.0, 3)), primaryFill));
        EXPECT_TRUE(test::near(sample(image, root, gallery.pillPrimary, QPointF(gallery.pillPrimary->width() - 22, 6)),
                               SorvelPalette::violetFill.resolve(scheme)));
        EXPECT_GE(gallery.pillPrimary->height(), 40);
        EXPECT_GE(gallery.pillSmall->height(), 30);
        // At the larger text size a pill may grow with its label, so the exact heights are checked
        // at the standard size alone.
        if (variant.scale == 1.0) {
            EXPECT_EQ(gallery.pillPrimary->height(), 40);
            EXPECT_EQ(gallery.pillSmall->height(), 30);
        }

        // A half-full bar 200 points wide fills 100 points.
        EXPECT_TRUE(test::near(sample(image, root, gallery.halfBar, QPointF(90, 4)),
                               SorvelPalette::violetFill.resolve(scheme)));
        // Ten points past the end of the fill, where the track shows; the check above reads ten
        // points before it. A y of 4 is the middle of the bar's height of 8.
        EXPECT_TRUE(
            test::near(sample(image, root, gallery.halfBar, QPointF(110, 4)), SorvelPalette::track.resolve(scheme)));

        // The ready chip on its tint; Mail's tile on its colour; the checked box filled violet.
        EXPECT_TRUE(test::near(sample(image, root, gallery.readyChip,
                                      QPointF(gallery.readyChip->width() - 6, gallery.readyChip->height() / 2.0)),
                               SorvelPalette::greenTint.resolve(scheme)));
        // The same colour is expected in all four variants, so the tile's colour must not follow
        // the scheme. The point lies near the left edge at half height, clear of the middle.
        EXPECT_TRUE(test::near(sample(image, root, gallery.mailTile, QPointF(4, 22)), QColor(0x82, 0x55, 0x14)));
        // The box itself measures 20 by 20 and sits centred in a widget that may be larger. In a
        // widget 30 wide, for example, it starts at (30 - 20) / 2 = 5.
        const QPointF boxCorner((gallery.checkedBox->width() - 20) / 2.0, (gallery.checkedBox->height() - 20) / 2.0);
        // Halfway along the box and just below its top edge, where the fill shows and not the
        // tick.
        EXPECT_TRUE(test::near(sample(image, root, gallery.checkedBox, boxCorner + QPointF(10, 1.5)),
                               SorvelPalette::violetFill.resolve(scheme)));
    }
}

// Renders eight dialogs, two intents in each of the four variants. The destructive one carries a
// summary and an expanded list of items; the information one has neither, which leaves those parts
// out.
TEST_F(GalleryTest, DialogsInBothSchemesAtBothTextSizes) {
    const QString folder = test::screenshotFolder(QStringLiteral("design"));
    for (const Variant& variant : variants) {
        for (SorvelDialog::Intent intent : {SorvelDialog::Intent::destructive, SorvelDialog::Intent::information}) {
            const bool destructive = intent == SorvelDialog::Intent::destructive;
            SCOPED_TRACE(variant.name);
            std::vector<SorvelDialog::Item> items;
            if (destructive) {
                // The title below says "Remove 3 items?" as fixed text, so it has to change along
                // with the number of entries here. The last entry has no path, which covers an
                // item with a name alone.
                items = {{QUuid::createUuid(), QStringLiteral("Caches of Xcode"),
                          QStringLiteral("~/Library/Caches/com.apple.dt.Xcode")},
                         {QUuid::createUuid(), QStringLiteral("Old iOS backups"),
                          QStringLiteral("~/Library/Application Support/MobileSync/Backup")},
                         {QUuid::createUuid(), QStringLiteral("Downloads older than a year"), std::nullopt}};
            }
            // Belongs to the host once it is added to the layout, and is deleted with it at the
            // end of the pass. The designated initialisers have to keep the order in which the
            // fields are declared.
            auto* dialog = new SorvelDialog(SorvelDialog::Configuration{
                .title = destructive ? QStringLiteral("Remove 3 items?") : QStringLiteral("A cleanup is still running"),
                .summary = destructive ? std::optional<QString>(QStringLiteral("18.6 GB will be freed")) : std::nullopt,
                .message = destructive
                               ? QStringLiteral("The selected items are deleted from this Mac. Apps rebuild their "
                                                "caches when they need them.")
                               : QStringLiteral("Sorvel can quit once the cleanup has finished. It usually takes "
                                                "less than a minute."),
                .items = items,
                .action = destructive ? QStringLiteral("Remove") : QStringLiteral("OK"),
                .intent = intent,
                .initiallyExpanded = destructive,
                .maximumHeight = 900.0,
            });
            // Hosted in a window of its own, as its sheet does.
            QWidget host;
            auto* layout = new QVBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(dialog);
            // Set on the host and passed down to the dialog. The text scale must be in place
            // before the height is calculated, because larger text needs more room.
            Environment::setColorScheme(&host, variant.scheme);
            Environment::setTextScale(&host, variant.scale);
            host.show();
            // The layout has no margins, so the dialog fills the host and its own height for a
            // width of 510 is the height the host needs.
            host.resize(510, dialog->heightForWidth(510));
            test::processEvents();
            // A transparent backdrop: what the dialog does not paint itself stays clear in the
            // picture.
            const QImage image = test::render(&host, 2.0, Qt::transparent);
            if (!folder.isEmpty()) {
                image.save(folder + QStringLiteral("/dialog-") +
                           (destructive ? QStringLiteral("destructive-") : QStringLiteral("information-")) +
                           QLatin1String(variant.name) + QStringLiteral(".png"));
            }
            EXPECT_EQ(dialog->width(), 510);
            // The title keeps its size at the larger text scale too, as the page header's title
            // does.
            EXPECT_EQ(dialog->titleText()->font().pixelSize(), 22);
            // The header band on the soft fill, the action row on the card surface (the sheet rounds the corners).
            EXPECT_TRUE(test::near(test::pixelAt(image, 40, 8), SorvelPalette::fill.resolve(variant.scheme)));
            // Four points above the bottom edge, beneath the buttons of the action row.
            EXPECT_TRUE(test::near(test::pixelAt(image, 40, dialog->height() - 4),
                                   SorvelPalette::card.resolve(variant.scheme)));
            // The information dialog has nothing to back out of, so it comes without a cancel
            // button.
            EXPECT_EQ(dialog->cancelButton() != nullptr, destructive);
        }
    }
}

TEST_F(GalleryTest, ADialogPresentedAsASheet) {
    QWidget window;
    window.resize(900, 700);
    Environment::setColorScheme(&window, ColorScheme::dark);
    window.show();
    window.activateWindow();
    // present() is given no window, and the sheet is expected on this one, so the test waits until
    // it is the active window. If it does not become active, the test ends here.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }, 2000));
    // The braces pass an empty item list, and the action does nothing because no button is pressed
    // here.
    DialogSheet::present(QStringLiteral("Quit Sorvel?"), QStringLiteral("A cleanup is running"),
                         QStringLiteral("Sorvel finishes the cleanup before it quits."), {}, QStringLiteral("Quit"),
                         SorvelDialog::Intent::neutral, [] {});
    SheetWindow* sheet = Sheets::attachedSheet(&window);
    // Asserted and not merely expected, since the pointer is used from here on.
    ASSERT_NE(sheet, nullptr);
    test::processEvents();
    const QImage image = test::render(sheet, 2.0, Qt::transparent);
    if (const QString folder = test::screenshotFolder(QStringLiteral("design")); !folder.isEmpty()) {
        image.save(folder + QStringLiteral("/dialog-sheet-dark.png"));
    }
    EXPECT_EQ(sheet->width(), 510);
    // Rounded: the corner is clear, the header band fills the top.
    EXPECT_EQ(test::pixelAt(image, 1, 1).alpha(), 0);
    EXPECT_TRUE(test::near(test::pixelAt(image, 60, 10), SorvelPalette::fill.resolve(ColorScheme::dark)));
    // Ends the sheet while its window still exists; the window is a local object and is destroyed
    // when the test returns.
    Sheets::end(sheet, 0);
}

}  // namespace
}  // namespace sorvel
