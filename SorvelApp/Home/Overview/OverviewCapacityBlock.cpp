#include "SorvelApp/Home/Overview/OverviewCapacityBlock.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

class OverviewCapacityBlock::Bar : public View {
public:
    double fraction = 0;
    bool low = false;
    bool filled = false;

    QSize sizeHint() const override { return QSize(120, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = environment().colorScheme;
        const QRectF track(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(SorvelPalette::line.resolve(scheme));
        painter.drawRoundedRect(track, 3, 3);
        if (!filled || fraction <= 0) return;
        painter.setBrush((low ? SorvelPalette::coralFixed : SorvelPalette::violet).resolve(scheme));
        painter.drawRoundedRect(QRectF(0, 0, track.width() * fraction, track.height()), 3, 3);
    }
};

OverviewCapacityBlock::OverviewCapacityBlock(QWidget* parent) : View(parent) {
    setObjectName(QStringLiteral("overview-capacity"));
    used_ = new Text({}, {.size = 14, .weight = FontWeight::semibold, .design = FontDesign::monospaced});
    total_ = new Text({}, {.size = 10, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
    note_ = new Text({}, {.size = 11, .weight = FontWeight::medium, .color = SorvelPalette::inkMuted});
    bar_ = new Bar;
    bar_->setFixedHeight(6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(HStack(Qt::AlignBottom, 6, {used_, Spacer{}, total_}));
    layout->addWidget(bar_);
    layout->addWidget(note_);
}

void OverviewCapacityBlock::show(const OverviewHeader& header) {
    const auto total = header.totalText();
    used_->setText(qs(header.usedText()));
    used_->setStyle(total ? TextStyle{.size = 14, .weight = FontWeight::semibold, .design = FontDesign::monospaced}
                          : TextStyle{.size = 12, .weight = FontWeight::medium});
    total_->setText(total ? qs(*total) : QString());
    total_->setVisible(total.has_value());
    const auto note = header.note();
    note_->setText(note ? qs(*note) : QString());
    note_->setVisible(note.has_value());
    low_ = header.runningLow();
    note_->setColor(low_ ? SorvelPalette::coralInk : SorvelPalette::inkMuted);
    fraction_ = header.filledFraction();
    bar_->fraction = fraction_;
    bar_->low = low_;
    bar_->filled = total.has_value();
    bar_->update();
    setAccessibleName(qs(header.accessibilityLabel()));
}

}  // namespace sorvel
