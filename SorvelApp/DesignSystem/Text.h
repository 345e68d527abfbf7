// A run of text set with the user's text scale: size, weight, design, tracking, colour (a palette
// member, else the environment's foreground), wrapping, truncation and selection.
#pragma once

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtCore/QHash>
#include <QtGui/QTextLayout>
#include <QtWidgets/QLabel>

#include <memory>
#include <optional>

namespace sorvel {

struct TextStyle {
    double size = 13;
    std::optional<FontWeight> weight = std::nullopt;
    std::optional<FontDesign> design = std::nullopt;
    // Extra space between letters, in points (negative tightens).
    double tracking = 0;
    // None: the environment's foreground colour (ink by default).
    std::optional<DynamicColor> color = std::nullopt;
    // Wraps onto as many lines as it needs and takes the width it is offered.
    bool wraps = false;
    // A wrapping text shows at most this many lines, the last cut with an ellipsis; 0 for no limit.
    int lineLimit = 0;
    // One line, cut with an ellipsis when narrower than the text.
    bool truncates = false;
    // Where a truncated line is cut: at its end, or in its middle (paths, names with a telling end).
    Qt::TextElideMode truncationMode = Qt::ElideRight;
    // A truncating line first shrinks down to this share of its size to fit, and only then is cut.
    double minimumScaleFactor = 1.0;
    // A truncating line that does not fit even at its smallest allowed size wraps at its own size instead of being
    // cut, so every word shows.
    bool wrapsBelowMinimumScale = false;
    bool selectable = false;
    // Extra space between lines, in points.
    double lineSpacing = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

    bool operator==(const TextStyle&) const = default;
};

// `text` as wrapped lines lay it out: a "/" never ends a line (a word joiner follows it), and a word may break just
// before a "/" instead, so a long path wraps at its separators.
QString slashesKeptWithWhatFollows(const QString& text);

class Text : public QLabel {
    Q_OBJECT

public:
    explicit Text(const QString& text = {}, TextStyle style = {}, QWidget* parent = nullptr);

    const TextStyle& style() const { return style_; }
    void setStyle(const TextStyle& style);
    void setColor(std::optional<DynamicColor> color);
    void setText(const QString& text);
    QString text() const { return text_; }
    // The text as it is drawn at the current width: shrunk, then cut where the style says when it does not fit.
    QString displayedText() const;
    QFont displayedFont() const;
    // The colour and the point size the text is drawn with now.
    QColor resolvedColor() const;
    double pointSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void forgetMeasures();
    // The text as wrapped lines lay it out; a selectable text keeps its characters, as a copy takes them.
    QString wrappingText() const;
    // One unwrapped plain line, sized from a single measure of it.
    bool measuresPlainLine() const;
    QSize plainLineHint() const;
    // The smallest allowed size is still too wide for `width` and the style wraps then.
    bool wrapsAt(int width) const;
    int measuredHeightForWidth(int width) const;
    // Wraps past its line limit at this width.
    bool overflowsLineLimit(int width) const;
    void paintLimitedLines();
    // One plain line as the label draws it, from a layout shaped once for its text and font.
    bool paintsPlainLine() const;
    void paintPlainLine();
    // The whole text, uncut.
    void paintWhole(QPaintEvent* event);

    QString text_;
    TextStyle style_;
    // Wrapped text is measured again at every layout pass otherwise: a page of them shapes its text each time.
    mutable QHash<int, int> heights_;
    mutable std::optional<QSize> lineHint_;
    // The plain line's shaping, kept from paint to paint: a page's repaint shaped every text again otherwise.
    std::unique_ptr<QTextLayout> line_;
};

}  // namespace sorvel
