/*
 * Shows a control's phase as one of five looks within a fixed 22-point square. look() chooses the
 * look from the phase and its tone, and setLook() stores it and asks for a repaint. The spinner is
 * a child widget that paints itself, while the other looks are drawn in paintEvent, the check mark
 * from a step dot that stays hidden.
 */
#include "SorvelApp/Vitals/SecurityStatusIndicator.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Vitals/SecurityToneColors.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace sorvel {

SecurityStatusIndicator::SecurityStatusIndicator(QWidget* parent)
    : View(parent),
      spinner_(new SorvelSpinner(15, SorvelPalette::violet, this)),
      dot_(new SorvelStepDot(SorvelStepState::done, std::nullopt, false, this)) {
    setFixedSize(22, 22);
    spinner_->setGeometry(3, 3, 15, 15);
    dot_->setGeometry(0, 0, 22, 22);
    Accessibility::setHidden(this);
    setLook(Look::ring);
}

SecurityStatusIndicator::Look SecurityStatusIndicator::look(const SecurityCheckPhase& phase) {
    using Kind = SecurityCheckPhase::Kind;
    // Both unfinished phases have the pending tone, so they must be told apart by kind before the
    // tone is asked.
    if (phase.kind == Kind::notChecked) return Look::ring;
    if (phase.kind == Kind::checking) return Look::spinner;
    switch (SecurityOverviewPresenter::tone(phase)) {
    case SecurityOverviewPresenter::Tone::good: return Look::checkMark;
    case SecurityOverviewPresenter::Tone::attention: return Look::attention;
    case SecurityOverviewPresenter::Tone::pending:
    case SecurityOverviewPresenter::Tone::uncertain: break;
    }
    return Look::uncertain;
}

void SecurityStatusIndicator::setLook(Look look) {
    look_ = look;
    spinner_->setVisible(look == Look::spinner);
    dot_->hide();  // drawn scaled by paintEvent
    update();
}

void SecurityStatusIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorScheme();
    const QRectF square(2, 2, 18, 18);
    if (look_ == Look::ring) {
        QPen pen(SorvelPalette::pendingRing.resolve(scheme), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // With a pen 2 wide this makes dashes of 3 and gaps of 2.6.
        pen.setDashPattern({3.0 / 2, 2.6 / 2});  // in pen widths
        painter.setPen(pen);
        // A stroke spreads half its width to each side, so the path is drawn 1 further in and its
        // outer edge meets the 18-point square.
        painter.drawEllipse(square.adjusted(1, 1, -1, -1));
        return;
    }
    if (look_ == Look::checkMark) {
        // the 22-point dot drawn at 20 points about its centre
        const double ratio = devicePixelRatioF();
        // Sized in device pixels, 44 by 44 at a ratio of 2, so the dot keeps its detail on dense
        // screens.
        QImage dot(QSize(22, 22) * ratio, QImage::Format_ARGB32_Premultiplied);
        dot.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, and the corners around the dot must stay clear.
        dot.fill(Qt::transparent);
        dot_->render(&dot, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(1, 1, 20, 20), dot);
        return;
    }
    // Leaves out the spinner look, which the child widget draws.
    if (look_ != Look::attention && look_ != Look::uncertain) return;
    const bool attention = look_ == Look::attention;
    const QRectF badge(1, 1, 20, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush((attention ? SorvelPalette::amberFill : SorvelPalette::fill).resolve(scheme));
    painter.drawEllipse(badge);
    painter.setFont(sorvelFont(12, FontWeight::heavy));
    painter.setPen(attention ? QColor(Qt::white) : SorvelPalette::inkMuted.resolve(scheme));
    painter.drawText(badge, Qt::AlignCenter, attention ? QStringLiteral("!") : QStringLiteral("?"));
}

}  // namespace sorvel
