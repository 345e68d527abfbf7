/*
 * Draws the footprint summary: a total, a segmented bar and a legend.
 * ApplicationFootprint::display takes the value and its spoken label from the presentation logic
 * and passes the components on to the bar. Bar segments and legend dots get their colours from the
 * same index function, which is what keeps them in agreement.
 */
#include "SorvelApp/Applications/ApplicationFootprint.h"

#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// App bundle, support and caches, preferences.
DynamicColor segmentColour(int index) {
    // Index 1 has no case of its own and takes the default tone, as would any index outside 0 to
    // 2.
    switch (index) {
    case 0: return DynamicColor::fixed(0x9182E3);
    case 2: return SorvelPalette::coralFixed;
    default: return DynamicColor::fixed(0xBDB0F2);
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
        // Resolved at each paint and not stored, so a repaint after a change of scheme picks up
        // the right colour.
        painter.setBrush(segmentColour(index_).resolve(colorScheme()));
        painter.drawEllipse(rect());
    }

private:
    int index_;
};

}  // namespace

FootprintBar::FootprintBar(QWidget* parent)
    : SorvelSegmentedBar(
          {.track = SorvelPalette::line, .separator = DynamicColor::transparent(), .separatorWidth = 0, .gap = 3},
          parent) {
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FootprintBar::display(const std::vector<AppComponent>& components) {
    std::vector<std::int64_t> bytes;
    std::vector<DynamicColor> colours;
    for (const auto& component : components) {
        bytes.push_back(component.bytes);
        // Added in step with the bytes, so that position n in both lists describes the same
        // component.
        colours.push_back(segmentColour(ApplicationDetail::colourIndex(component.url)));
    }
    // The width is known only at layout time, so the bar gets a function and not finished
    // segments. The lists are moved into it, which lets it run long after the caller's components
    // are gone.
    setSegmentLayout([bytes = std::move(bytes), colours = std::move(colours)](double width) {
        // Colours are looked up by the position of each width, so segmentWidths must keep the
        // order of the components and return no more widths than there are bytes.
        const auto widths = ApplicationDetail::segmentWidths(bytes, width);
        std::vector<Segment> segments;
        for (std::size_t index = 0; index < widths.size(); ++index)
            segments.push_back({.width = widths[index], .tone = colours[index], .separator = false});
        return segments;
    });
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
    // Counts along with the labels, so their order must match the colour indexes: 0 for the
    // bundle, 1 for support and caches, 2 for preferences.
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
    // The bar carries its meaning in widths and colours alone, so it is given a label in words.
    Accessibility::setLabel(bar_, qs(shown.accessibilityLabel));
    // Measuring affects only the value and the label; the bar shows whatever components have been
    // passed so far.
    bar_->display(components);
}

}  // namespace sorvel
