#include "SorvelApp/DesignSystem/Text.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QPainter>
#include <QtGui/QTextDocument>

#include <algorithm>

namespace sorvel {

Text::Text(const QString& text, TextStyle style, QWidget* parent) : QLabel(parent), text_(text), style_(style) {
    // Inside a button a label would otherwise take the button's text role.
    setForegroundRole(QPalette::WindowText);
    refresh();
}

void Text::setStyle(const TextStyle& style) {
    style_ = style;
    refresh();
}

void Text::setColor(std::optional<DynamicColor> color) {
    style_.color = color;
    refresh();
}

void Text::setText(const QString& text) {
    text_ = text;
    refresh();
}

QColor Text::resolvedColor() const {
    const EnvironmentValues env = Environment::of(this);
    const DynamicColor color = style_.color.value_or(env.foreground.value_or(SorvelPalette::ink));
    return color.resolve(env.colorScheme);
}

double Text::pointSize() const { return sorvelFontSize(style_.size, Environment::of(this).sorvelTextScale); }

bool Text::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        const bool handled = QLabel::event(event);
        Environment::broadcastChange(this);
        return handled;
    }
    if (Environment::isChangeEvent(event)) {
        const bool handled = event->type() == Environment::changeEventType() ? true : QLabel::event(event);
        refresh();
        return handled;
    }
    return QLabel::event(event);
}

void Text::refresh() {
    const EnvironmentValues env = Environment::of(this);
    QFont font = sorvelFont(style_.size, style_.weight, style_.design, env.sorvelTextScale);
    if (style_.tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, style_.tracking);
    if (font != this->font()) setFont(font);

    QPalette palette = this->palette();
    const QColor color = resolvedColor();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Highlight, SorvelPalette::violetTint.resolve(env.colorScheme));
    palette.setColor(QPalette::HighlightedText, SorvelPalette::ink.resolve(env.colorScheme));
    setPalette(palette);

    setWordWrap(style_.wraps);
    setAlignment(style_.alignment);
    setTextInteractionFlags(style_.selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::NoTextInteraction);
    if (style_.selectable) setFocusPolicy(Qt::ClickFocus);
    if (style_.wraps) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    if (style_.lineSpacing > 0) {
        const QFontMetricsF metrics(font);
        const double percent = 100.0 * (metrics.lineSpacing() + style_.lineSpacing) / metrics.lineSpacing();
        QLabel::setTextFormat(Qt::RichText);
        // Read aloud as the text, not as its markup.
        if (accessibleName().isEmpty() || accessibleName() == property("_sorvel_spokenText").toString()) {
            setAccessibleName(text_);
            setProperty("_sorvel_spokenText", text_);
        }
        QLabel::setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                            .arg(qRound(percent))
                            .arg(text_.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))));
    } else {
        QLabel::setTextFormat(Qt::PlainText);
        QLabel::setText(text_);
    }
    updateGeometry();
    update();
}

QSize Text::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    if (style_.truncates)
        size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3));
    return size;
}

QString Text::displayedText() const {
    if (!style_.truncates || style_.wraps) return text_;
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    if (metrics.horizontalAdvance(text_) <= width) return text_;
    return metrics.elidedText(text_, style_.truncationMode, width);
}

void Text::paintEvent(QPaintEvent* event) {
    if (!style_.truncates || style_.wraps) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(text_) <= area.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(area, static_cast<int>(style_.alignment), displayedText());
}

}  // namespace sorvel
