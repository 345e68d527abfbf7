#include "SorvelApp/Applications/ApplicationFootprint.h"

#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// App bundle, support and caches, preferences.
QColor segmentColour(int index, ColorScheme scheme) {
    switch (index) {
    case 0: return QColor(0x91, 0x82, 0xE3);
    case 2: return SorvelPalette::coralFixed.resolve(scheme);
    default: return QColor(0xBD, 0xB0, 0xF2);
    }
}

class LegendDot : public View {
public:
    explicit LegendDot(int index) : index_(index) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(segmentColour(index_, colorScheme()));
        painter.drawEllipse(rect());
    }

private:
    int index_;
};

}  // namespace

FootprintBar::FootprintBar(QWidget* parent) : View(parent) {
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FootprintBar::display(std::vector<AppComponent> components) {
    components_ = std::move(components);
    update();
}

void FootprintBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorScheme();
    const QRectF bar(0, 0, width(), height());
    const QPainterPath outline = Shape::capsule().path(bar);
    painter.fillPath(outline, SorvelPalette::line.resolve(scheme));
    painter.setClipPath(outline);
    std::vector<std::int64_t> bytes;
    for (const auto& component : components_) bytes.push_back(component.bytes);
    const auto widths = ApplicationDetail::segmentWidths(bytes, bar.width());
    double x = 0;
    for (std::size_t index = 0; index < widths.size(); ++index) {
        painter.fillRect(QRectF(x, 0, widths[index], bar.height()),
                         segmentColour(ApplicationDetail::colourIndex(components_[index].url), scheme));
        x += widths[index] + 3;
    }
}

ApplicationFootprint::ApplicationFootprint(QWidget* parent) : View(parent) {
    value_ = new Text({}, TextStyle{.size = 22, .weight = FontWeight::medium});
    value_->setObjectName(QStringLiteral("footprintValue"));
    bar_ = new FootprintBar;
    Box* summary = HStack(
        Qt::AlignBottom, 8,
        {new Text(QStringLiteral("Identified footprint · logical"), {.size = 10, .color = SorvelPalette::inkMuted}),
         Spacer{}, value_});
    Box* legend = HStack(Qt::AlignVCenter, 14, {});
    int index = 0;
    for (const char* label : {"App bundle", "Support & caches", "Preferences"})
        legend->add(
            HStack(Qt::AlignVCenter, 5,
                   {new LegendDot(index++), new Text(qs(label), {.size = 9, .color = SorvelPalette::inkMuted})}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(fillWidth(summary));
    layout->addWidget(bar_);
    layout->addWidget(legend, 0, Qt::AlignLeft);
}

void ApplicationFootprint::display(const std::vector<AppComponent>& components, bool measuring) {
    const auto shown = ApplicationDetail::footprint(components, measuring);
    value_->setText(qs(shown.value));
    Accessibility::setLabel(bar_, qs(shown.accessibilityLabel));
    bar_->display(components);
}

}  // namespace sorvel
