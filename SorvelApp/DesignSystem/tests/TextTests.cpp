#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtGui/QImage>
#include <QtGui/QTextLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// A plain line keeps its shaping between paints; it must still draw the very pixels the label's own drawing does,
// at every alignment, in a box taller, shorter and narrower than the line, and ask for the size the label does.
TEST(Text, APlainLinePaintsAsTheLabelDoes) {
    struct Case {
        QString text;
        TextStyle style;
        QSize size;
    };
    const Case cases[] = {
        {QStringLiteral("Developer storage"), TextStyle{.size = 24, .weight = FontWeight::semibold}, {320, 40}},
        {QStringLiteral("12.4 GB · 3 items"), TextStyle{.size = 12, .color = SorvelPalette::inkMuted}, {200, 23}},
        {QStringLiteral("Centred"), TextStyle{.size = 13, .alignment = Qt::AlignCenter}, {151, 31}},
        {QStringLiteral("Right, at the bottom "),
         TextStyle{.size = 11, .alignment = Qt::AlignRight | Qt::AlignBottom},
         {180, 30}},
        {QStringLiteral("Top left"),
         TextStyle{.size = 17, .weight = FontWeight::medium, .alignment = Qt::AlignLeft | Qt::AlignTop},
         {120, 9}},
        {QStringLiteral("Cut off by a narrow box"), TextStyle{.size = 14}, {60, 20}},
        {QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD, right to left"), TextStyle{.size = 13}, {200, 20}},
        {QStringLiteral("0123456789"),
         TextStyle{.size = 13, .design = FontDesign::monospaced, .tracking = 0.5},
         {150, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Text text(c.text, c.style);
        text.resize(c.size);
        QLabel label;
        label.setFont(text.font());
        label.setPalette(text.palette());
        label.setAlignment(c.style.alignment);
        label.setText(c.text);
        label.resize(c.size);
        const QImage fromText = text.grab().toImage();
        const QImage fromLabel = label.grab().toImage();
        EXPECT_EQ(fromText, fromLabel);
        // Sized from one measure of the line, as the label sizes it.
        EXPECT_EQ(text.sizeHint(), label.sizeHint());
        EXPECT_EQ(text.minimumSizeHint(), label.minimumSizeHint());
        // Painted again from the kept shaping.
        EXPECT_EQ(text.grab().toImage(), fromLabel);
    }
}

// A path in running text wraps only before a "/", never leaving one at a line's end, at every width it fits.
TEST(Text, WrappedPathsNeverEndALineWithASlash) {
    const QString texts[] = {
        QStringLiteral("Sorvel couldn't show \u201cBig Game.app\u201d. It's in /home/ada/Applications."),
        QStringLiteral("Cleans system caches, logs and leftovers in /Library and ~/Library/Caches/com.example.app"),
        QStringLiteral("See https://example.com/help/disk-space for caches/logs"),
    };
    const QFont font = sorvelFont(13, std::nullopt, std::nullopt, 1.0);
    const QFontMetricsF metrics(font);
    const auto visible = [](QString text) { return text.remove(QChar(0x2060)).remove(QChar(0x200B)); };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString laidOut = slashesKeptWithWhatFollows(text);
        EXPECT_EQ(visible(laidOut), text);
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(laidOut), metrics.horizontalAdvance(text));
        for (int width = 150; width <= 700; ++width) {
            QTextLayout layout(laidOut, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                const QString shown = visible(laidOut.mid(line.textStart(), line.textLength())).trimmed();
                EXPECT_FALSE(shown.endsWith(QLatin1Char('/'))) << width << ": " << shown.toStdString();
                EXPECT_LE(line.naturalTextWidth(), width) << shown.toStdString();
            }
            layout.endLayout();
        }
    }
    // Only the drawing changes: the text, and what is read aloud, stay as given.
    Text text(texts[0], TextStyle{.size = 12, .wraps = true});
    EXPECT_EQ(text.text(), texts[0]);
    EXPECT_EQ(text.accessibleName(), texts[0]);
    text.setText(QStringLiteral("No path here"));
    EXPECT_NE(text.accessibleName(), texts[0]) << "the old text is not read aloud";
}

}  // namespace
}  // namespace sorvel
