/*
 * Shows a styled text through QLabel, taking over measuring and painting where the style asks for
 * more than the label offers or where a plain line can be handled directly. Style, text and
 * environment changes all run through refresh(), which brings the label's font, palette, size
 * policy and content up to date. Measured sizes are cached and must be dropped through
 * forgetMeasures() whenever something they depend on changes. Layout and painting ask the same
 * helpers whether a text wraps or overflows its line limit, so the room asked for matches what is
 * drawn.
 */
#include "SorvelApp/DesignSystem/Text.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtGui/QTextDocument>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cmath>

namespace sorvel {

// Lets a line break before a slash inside a word but not after it: "and/or" gets a zero-width
// space before the slash and a word joiner behind it, so "/or" moves down together. A slash after
// a space or another slash gets only the joiner. Each slash adds at most two characters, which is
// what the reserve counts on.
QString slashesKeptWithWhatFollows(const QString& text) {
    static const QChar joiner(0x2060), breakBefore(0x200B);
    QString laidOut;
    laidOut.reserve(text.size() + text.count(QLatin1Char('/')) * 2);
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (character == QLatin1Char('/')) {
            const bool inWord = index > 0 && !text.at(index - 1).isSpace() && text.at(index - 1) != QLatin1Char('/');
            if (inWord) laidOut += breakBefore;
            laidOut += character;
            laidOut += joiner;
        } else {
            laidOut += character;
        }
    }
    return laidOut;
}

Text::Text(const QString& text, TextStyle style, QWidget* parent) : QLabel(parent), text_(text), style_(style) {
    // Inside a button a label would otherwise take the button's text role.
    setForegroundRole(QPalette::WindowText);
    refresh();
}

void Text::setStyle(const TextStyle& style) {
    style_ = style;
    // refresh() may see no difference when just the line limit or the minimum scale changes, yet
    // the cached heights depend on both.
    forgetMeasures();
    refresh();
}

void Text::setColor(std::optional<DynamicColor> color) {
    // A colour does not affect the size, so the measures are kept.
    style_.color = color;
    refresh();
}

void Text::setText(const QString& text) {
    text_ = text;
    refresh();
}

QColor Text::resolvedColor() const {
    const EnvironmentValues env = Environment::of(this);
    // The style's own colour comes first, then the environment's foreground, then ink.
    const DynamicColor color = style_.color.value_or(env.foreground.value_or(SorvelPalette::ink));
    return color.resolve(env.colorScheme);
}

double Text::pointSize() const { return sorvelFontSize(style_.size, Environment::of(this).sorvelTextScale); }

bool Text::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    // These events can change the measured size without passing through refresh(), so the caches
    // are emptied before the label handles them.
    case QEvent::LayoutDirectionChange: forgetMeasures(); break;
    default: break;
    }
    if (event->type() == QEvent::ParentChange) {
        // The label settles under its new parent first. The environment is looked up from this
        // widget, so its values may differ there.
        const bool handled = QLabel::event(event);
        Environment::broadcastChange(this);
        return handled;
    }
    if (Environment::isChangeEvent(event)) {
        // The environment's own event type stops here, while the other change events still reach
        // the label before the refresh.
        const bool handled = event->type() == Environment::changeEventType() ? true : QLabel::event(event);
        refresh();
        return handled;
    }
    return QLabel::event(event);
}

void Text::refresh() {
    // Sent on every enabling, polish and reparenting: only what changed is set, so an unchanged text keeps its
    // measured size and is not laid out again.
    const EnvironmentValues env = Environment::of(this);
    QFont font = sorvelFont(style_.size, style_.weight, style_.design, env.sorvelTextScale);
    // Tracking is in pixels added between letters, not a percentage of the font's spacing.
    if (style_.tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, style_.tracking);
    if (font != this->font()) setFont(font);

    QPalette palette = this->palette();
    const QColor color = resolvedColor();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Highlight, SorvelPalette::violetTint.resolve(env.colorScheme));
    palette.setColor(QPalette::HighlightedText, SorvelPalette::ink.resolve(env.colorScheme));
    // A palette that merely equals the inherited one must still be set once. Otherwise the colours
    // would not count as this widget's own and could follow a parent's palette.
    if (palette != this->palette() || !testAttribute(Qt::WA_SetPalette)) setPalette(palette);

    if (wordWrap() != style_.wraps || alignment() != style_.alignment) {
        forgetMeasures();
        setWordWrap(style_.wraps);
        setAlignment(style_.alignment);
    }
    const Qt::TextInteractionFlags interaction =
        style_.selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::NoTextInteraction;
    if (textInteractionFlags() != interaction) setTextInteractionFlags(interaction);
    if (style_.selectable && focusPolicy() != Qt::ClickFocus) setFocusPolicy(Qt::ClickFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Both kinds of wrapping text need a height that follows the width. A text that wraps only
    // below its minimum scale still prefers its one-line width.
    if (style_.wraps) {
        policy = QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
    } else if (style_.wrapsBelowMinimumScale) {
        policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
    }
    // A text kept hidden to hold its room keeps holding it.
    policy.setRetainSizeWhenHidden(sizePolicy().retainSizeWhenHidden());
    if (sizePolicy() != policy) setSizePolicy(policy);

    // A text that wraps only below its minimum scale is handed over unchanged, since the label
    // treats it as one line and paintEvent wraps it itself.
    QString shown = style_.wraps ? wrappingText() : text_;
    Qt::TextFormat format = Qt::PlainText;
    if (style_.lineSpacing > 0) {
        const QFontMetricsF metrics(font);
        // Plain text has no line height setting, so the extra spacing goes in as a percentage: a
        // 16 pixel line with 4 more gives 125. Escaping comes before the line breaks are inserted,
        // or the <br> tags would be escaped too.
        const double percent = 100.0 * (metrics.lineSpacing() + style_.lineSpacing) / metrics.lineSpacing();
        format = Qt::RichText;
        shown = QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                    .arg(qRound(percent))
                    .arg(shown.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
    }
    // Read aloud as the text, not as its markup or its joiners; a name given by a caller stays.
    const QString spokenBefore = property("_sorvel_spokenText").toString();
    if (accessibleName().isEmpty() || accessibleName() == spokenBefore) {
        const QString spoken = shown != text_ ? text_ : QString();
        if (accessibleName() != spoken) setAccessibleName(spoken);
        if (spokenBefore != spoken) setProperty("_sorvel_spokenText", spoken);
    }
    if (textFormat() == format && QLabel::text() == shown) return;
    forgetMeasures();
    QLabel::setTextFormat(format);
    QLabel::setText(shown);
    updateGeometry();
    update();
}

QString Text::wrappingText() const {
    const bool wraps = style_.wraps || style_.wrapsBelowMinimumScale;
    // Selectable text is left as it is, so a copied selection carries no invisible characters.
    return wraps && !style_.selectable ? slashesKeptWithWhatFollows(text_) : text_;
}

// line_ is not dropped here because paintPlainLine() compares its text and font before each use.
void Text::forgetMeasures() {
    heights_.clear();
    lineHint_.reset();
}

// True when the label's hint comes down to one text rectangle plus the contents margins. A
// negative indent counts as none because the frame is 0 wide.
bool Text::measuresPlainLine() const {
    return !wordWrap() && textFormat() == Qt::PlainText && textInteractionFlags() == Qt::NoTextInteraction &&
           frameWidth() == 0 && margin() == 0 && indent() <= 0 && buddy() == nullptr;
}

QSize Text::plainLineHint() const {
    // The cached hint leaves out the minimum size, which is applied on each return, so a new
    // minimum needs no fresh measuring.
    if (lineHint_) return lineHint_->expandedTo(minimumSize());
    // Measured as the label measures one unwrapped line, which is as wide at any width it is offered.
    const Qt::LayoutDirection direction = QLabel::text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        static_cast<int>(QStyle::visualAlignment(direction, alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const QMargins margins = contentsMargins();
    const QRect bounds = fontMetrics().boundingRect(0, 0, 2000, 2000, flags, QLabel::text());
    lineHint_ = bounds.size() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    return lineHint_->expandedTo(minimumSize());
}

QSize Text::sizeHint() const {
    // Polishing can change the font, so it has to come before measuring.
    ensurePolished();
    return measuresPlainLine() ? plainLineHint() : QLabel::sizeHint();
}

QSize Text::minimumSizeHint() const {
    ensurePolished();
    // The label measures a line three times for its two hints, and each shapes the text anew.
    QSize size = measuresPlainLine() ? plainLineHint() : QLabel::minimumSizeHint();
    // A truncating text may be squeezed to the width of three ellipses; a text narrower than that
    // keeps its own width.
    if (style_.truncates)
        size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3));
    return size;
}

// Shrinks the font pixel by pixel until the text fits or the floor is reached. If it is still too
// wide and may wrap, the full-size font is returned, because wrapped text is drawn at full size.
QFont Text::displayedFont() const {
    QFont shrunk = font();
    const int width = contentsRect().width();
    if (!style_.truncates || style_.wraps || style_.minimumScaleFactor >= 1.0 || shrunk.pixelSize() <= 0) return shrunk;
    // Sizes are whole pixels: the smallest allowed is the first at or above the share.
    const int floor = static_cast<int>(std::ceil(font().pixelSize() * style_.minimumScaleFactor - 1e-9));
    while (QFontMetrics(shrunk).horizontalAdvance(text_) > width && shrunk.pixelSize() > floor)
        shrunk.setPixelSize(shrunk.pixelSize() - 1);
    if (QFontMetrics(shrunk).horizontalAdvance(text_) > width && wrapsAt(width)) return font();
    return shrunk;
}

// Wrapping begins once the text is too wide even at its smallest size. The rounding has to match
// displayedFont(), or the two would disagree on when shrinking is exhausted.
bool Text::wrapsAt(int width) const {
    if (!style_.truncates || style_.wraps || !style_.wrapsBelowMinimumScale) return false;
    QFont smallest = font();
    if (smallest.pixelSize() > 0)
        smallest.setPixelSize(
            static_cast<int>(std::ceil(font().pixelSize() * std::min(style_.minimumScaleFactor, 1.0) - 1e-9)));
    return QFontMetrics(smallest).horizontalAdvance(text_) > width;
}

// The label knows only its own word wrap, which stays off for a text that wraps below its minimum
// scale.
bool Text::hasHeightForWidth() const { return style_.wrapsBelowMinimumScale || QLabel::hasHeightForWidth(); }

bool Text::overflowsLineLimit(int width) const {
    if (!style_.wraps || style_.lineLimit <= 0) return false;
    const QMargins margins = contentsMargins();
    // Asks the label's version directly, as this class's heightForWidth() comes back here. With a
    // limit of 2 and 16 pixel lines, a text 48 high overflows the 32 allowed.
    return QLabel::heightForWidth(width) - margins.top() - margins.bottom() >
           style_.lineLimit * fontMetrics().lineSpacing();
}

// Results are kept per width, and a ninth width empties the cache before it is stored.
int Text::heightForWidth(int width) const {
    if (const auto found = heights_.constFind(width); found != heights_.constEnd()) return *found;
    const int height = measuredHeightForWidth(width);
    if (heights_.size() >= 8) heights_.clear();  // a window resized by hand asks for a width a step
    heights_.insert(width, height);
    return height;
}

int Text::measuredHeightForWidth(int width) const {
    if (overflowsLineLimit(width)) {
        const QMargins margins = contentsMargins();
        return style_.lineLimit * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
    }
    if (!style_.wrapsBelowMinimumScale) return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // Despite its name this is a height in pixels, not a count. The rectangle is tall enough not
    // to limit the wrapped text, and its width is held at 1 or more when the margins use up all
    // the room.
    const int lines = wrapsAt(inner)
                          ? fontMetrics()
                                .boundingRect(QRect(0, 0, std::max(inner, 1), 100000),
                                              Qt::TextWordWrap | static_cast<int>(style_.alignment), wrappingText())
                                .height()
                          : fontMetrics().height();
    return lines + margins.top() + margins.bottom();
}

// Returns the whole text when it wraps or fits; otherwise it is cut to fit the font
// displayedFont() settled on.
QString Text::displayedText() const {
    if (!style_.truncates || style_.wraps || wrapsAt(contentsRect().width())) return text_;
    const QFontMetrics metrics(displayedFont());
    const int width = contentsRect().width();
    if (metrics.horizontalAdvance(text_) <= width) return text_;
    return metrics.elidedText(text_, style_.truncationMode, width);
}

void Text::paintLimitedLines() {
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const QString laidOut = wrappingText();
    QTextLayout layout(laidOut, font());
    QTextOption option(style_.alignment);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int restStart = -1;
    for (int line = 0; line < style_.lineLimit; ++line) {
        QTextLine next = layout.createLine();
        if (!next.isValid()) break;
        next.setLineWidth(area.width());
        // Whole steps of the line spacing match the place worked out below for the last line and
        // the height measured for the limit.
        next.setPosition(QPointF(0, line * metrics.lineSpacing()));
        if (line + 1 == style_.lineLimit) restStart = next.textStart();
    }
    layout.endLayout();

    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // If the layout ends before the limit, restStart stays -1 and every line is drawn as laid out.
    const int shown = restStart < 0 ? layout.lineCount() : layout.lineCount() - 1;
    for (int line = 0; line < shown; ++line) layout.lineAt(line).draw(&painter, area.topLeft());
    if (restStart < 0) return;
    // The last line shown takes the rest of the text, cut at its end.
    const QString rest = metrics.elidedText(laidOut.mid(restStart).simplified(), Qt::ElideRight, area.width());
    painter.drawText(QRectF(area.left(), area.top() + (style_.lineLimit - 1) * metrics.lineSpacing(), area.width(),
                            metrics.lineSpacing()),
                     static_cast<int>(style_.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop, rest);
}

// Stricter than measuresPlainLine(): a disabled text, tabs, line breaks and right-to-left text are
// also left to the label's own drawing.
bool Text::paintsPlainLine() const {
    return !style_.wraps && textFormat() == Qt::PlainText && textInteractionFlags() == Qt::NoTextInteraction &&
           isEnabled() && frameWidth() == 0 && margin() == 0 && indent() <= 0 && layoutDirection() == Qt::LeftToRight &&
           !text_.isEmpty() && !text_.contains(QLatin1Char('\n')) && !text_.contains(QLatin1Char('\t')) &&
           // The label sets a right-to-left text from its right edge.
           !text_.isRightToLeft() && QLabel::text() == text_;
}

void Text::paintPlainLine() {
    // Laid out and placed as the label's own drawing does, so the pixels are the same.
    if (!line_ || line_->text() != text_ || line_->font() != font()) {
        line_ = std::make_unique<QTextLayout>(text_, font(), this);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        option.setTextDirection(Qt::LeftToRight);
        line_->setTextOption(option);
        line_->setCacheEnabled(true);
        line_->beginLayout();
        QTextLine line = line_->createLine();
        // The line is far wider than the widget, so its own alignment cannot place it; x and y are
        // worked out from the contents rectangle below.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        line_->endLayout();
    }
    const QTextLine line = line_->lineAt(0);
    const QRectF area = contentsRect();
    const Qt::Alignment alignment = style_.alignment;
    // The line's exact height, not rounded up as QTextLine::height() has it.
    const double height = line.ascent() + line.descent();
    double y = 0;
    if (alignment & Qt::AlignBottom)
        y = area.height() - height;
    else if (alignment & Qt::AlignVCenter)
        y = (area.height() - height) / 2;
    const double advance = line.horizontalAdvance();
    double x = 0;
    if (alignment & Qt::AlignRight)
        x = area.width() - advance;
    else if (alignment & Qt::AlignHCenter)
        x = (area.width() - advance) / 2;
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(QPalette::WindowText), 0));
    // Clipping is set only when the line reaches outside the contents rectangle.
    if (!area.contains(QRectF(area.x() + x, area.y() + y, line.naturalTextWidth(), height)))
        painter.setClipRect(area, Qt::IntersectClip);
    line.draw(&painter, QPointF(area.x() + x, area.y() + y));
}

void Text::paintWhole(QPaintEvent* event) {
    if (paintsPlainLine())
        paintPlainLine();
    else
        QLabel::paintEvent(event);
}

// The line limit is checked first. After that a text that does not truncate, or fits at full size,
// is painted whole; one too wide even at its smallest size wraps if the style allows it, and the
// rest is shrunk and then elided.
void Text::paintEvent(QPaintEvent* event) {
    if (overflowsLineLimit(width())) {
        paintLimitedLines();
        return;
    }
    if (!style_.truncates || style_.wraps) {
        paintWhole(event);
        return;
    }
    const QRect area = contentsRect();
    if (fontMetrics().horizontalAdvance(text_) <= area.width()) {
        paintWhole(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    if (wrapsAt(area.width())) {
        painter.setFont(font());
        painter.drawText(area, Qt::TextWordWrap | static_cast<int>(style_.alignment), wrappingText());
        return;
    }
    // displayedText() cuts with this same font, so the ellipsis falls where the drawn text runs
    // out of room.
    painter.setFont(displayedFont());
    painter.drawText(area, static_cast<int>(style_.alignment), displayedText());
}

}  // namespace sorvel
