/*
 * Builds a security card once and then updates it in place for each phase it is given. The
 * presenter supplies the status text and tone, SecurityToneColors the matching colours and the
 * indicator its own look for the phase. show() remembers the last phase so it can tell a real
 * change, which fades, from a repeat, which does not.
 */
#include "SorvelApp/Vitals/SecurityControlCard.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Vitals/Logic/SecurityOverviewPresenter.h"
#include "SorvelApp/Vitals/SecurityStatusIndicator.h"
#include "SorvelApp/Vitals/SecurityToneColors.h"

namespace sorvel {

SecurityControlCard::SecurityControlCard(SecurityControl control, std::function<void()> showInfo, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 6, parent),
      control_(control),
      indicator_(new SecurityStatusIndicator),
      info_(new PlainButton(fixedSize(new SymbolView("info.circle", 13, SorvelPalette::inkMuted), 22, 22))),
      status_(new Text({}, TextStyle{.size = 11, .wraps = true})),
      label_(nullptr) {
    const QString title = QString::fromUtf8(SecurityControls::title(control));
    info_->setToolTip("About " + title);
    Accessibility::setLabel(info_, "About " + title);
    connect(info_, &QAbstractButton::clicked, this, std::move(showInfo));
    auto* titleText = new Text(title, TextStyle{.size = 12, .weight = FontWeight::semibold, .wraps = true});
    label_ = VStack(Qt::AlignLeft, 6, {titleText, status_});
    add(fillWidth(HStack(Qt::AlignVCenter, 8, {indicator_, Spacer{4}, info_})));
    add(fillWidth(label_));
    addSpacer();
    padding(Edges::symmetric(14, 12));
    shape(Shape::rounded(14));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SecurityControlCard::show(const SecurityCheckPhase& phase, const SecurityReading* reading) {
    // A new phase cross-fades from what the card showed; the same phase again changes nothing visible.
    const bool changed = shownPhase_ && !(*shownPhase_ == phase) && isVisible();
    // The picture has to be taken before any colour or text below changes. The first phase and a
    // hidden card need none, as there is nothing on screen to fade from.
    const QPixmap before = changed ? grab() : QPixmap();
    shownPhase_ = phase;
    const auto colors = SecurityToneColors::of(SecurityOverviewPresenter::tone(phase));
    const QString status = qs(SecurityOverviewPresenter::cardStatus(phase, reading));
    // The same card moves between tones, so a fill left from an earlier result must be cleared
    // when the new tone has none.
    if (colors.fill)
        background(*colors.fill, Shape::rounded(14));
    else
        clearBackground();
    border(colors.border);
    status_->setText(status);
    status_->setColor(colors.text);
    indicator_->setLook(SecurityStatusIndicator::look(phase));
    // Title and status form one accessibility label, which has to be rebuilt with each new status.
    Accessibility::setLabel(label_, QString::fromUtf8(SecurityControls::title(control_)) + ": " + status);
    update();
    if (changed) fadeOutSnapshot(this, before, Animation::easeInOut(0.22), Environment::of(this).sorvelReduceMotion);
}

// The overview's one-row width counts on this 150: four cards and three gaps of 10 make 630.
QSize SecurityControlCard::sizeHint() const { return {150, Box::sizeHint().height()}; }

QSize SecurityControlCard::minimumSizeHint() const { return {120, Box::minimumSizeHint().height()}; }

}  // namespace sorvel
