#include "SorvelApp/Frame/ShellStatusBar.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/Frame/AppearanceMenuButton.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Frame/StorageGauge.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// The icon-only rescan button: the arrow in a 25-point square.
class RescanButton : public PressableButton {
public:
    RescanButton() {
        setObjectName(QStringLiteral("rescan"));
        setFixedSize(25, 25);
        setFocusPolicy(Qt::TabFocus);
        const QString label = QStringLiteral("Rescan selected scope");
        setToolTip(label);
        Accessibility::setLabel(this, label);
        auto* symbol = new SymbolView("arrow.clockwise", 13, SorvelPalette::ink, FontWeight::medium);
        symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(symbol, 0, Qt::AlignCenter);
        symbol_ = symbol;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            symbol_->setColor(isEnabled() ? SorvelPalette::ink : SorvelPalette::inkMuted);
        PressableButton::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        if (!isHovered() || !isEnabled()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shape::circle().path(QRectF(rect())), SorvelPalette::fill.resolve(environment().colorScheme));
    }

private:
    SymbolView* symbol_;
};

}  // namespace

ShellStatusBar::ShellStatusBar(QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 12, parent) {
    setObjectName(QStringLiteral("status-bar"));
    setFixedHeight(static_cast<int>(barHeight));
    // The hairline along the bottom takes its point below the content.
    padding(Edges{0, 24, 1, 24});

    const TextStyle muted{.size = 11, .color = SorvelPalette::inkMuted};
    auto* drive = new SymbolView("internaldrive", 11, SorvelPalette::inkMuted);
    volume_ = new Text(QStringLiteral("Storage"),
                       {.size = 11, .weight = FontWeight::medium, .color = SorvelPalette::inkMuted});
    auto* chevron = new SymbolView("chevron.right", 9, SorvelPalette::inkMuted);
    sectionTitle_ = new Text({}, muted);
    add(HStack(Qt::AlignVCenter, 7, {drive, volume_, chevron, sectionTitle_}));
    addSpacer();

    gauge_ = new StorageGauge;
    add(gauge_);

    appearance_ = new AppearanceMenuButton;
    appearance_->chosen = [this](std::string_view value) {
        if (appearanceChosen) appearanceChosen(value);
    };
    add(appearance_);

    spinner_ = new SorvelSpinner(14, SorvelPalette::violet);
    cancelScan_ = new SorvelButton(QStringLiteral("Cancel scan"), false);
    scanFolder_ = new SorvelButton(QStringLiteral("Scan folder"), false);
    rescan_ = new RescanButton;
    connect(cancelScan_, &QAbstractButton::clicked, this, [this] {
        if (cancelScan) cancelScan();
    });
    connect(scanFolder_, &QAbstractButton::clicked, this, [this] {
        if (scanFolder) scanFolder();
    });
    connect(rescan_, &QAbstractButton::clicked, this, [this] {
        if (rescan) rescan();
    });
    add(spinner_);
    add(cancelScan_);
    add(scanFolder_);
    add(rescan_);

    apply();
}

void ShellStatusBar::setState(const State& state) {
    if (state == state_) return;
    state_ = state;
    apply();
}

void ShellStatusBar::apply() {
    const State& state = state_;
    volume_->setText(state.storage ? QString::fromStdString(state.storage->volumeName) : QStringLiteral("Storage"));
    sectionTitle_->setText(QString::fromUtf8(SorvelSections::title(state.section).data()));

    const bool showsGauge = state.storage && state.storage->total >= 1;
    if (showsGauge) gauge_->setStorage(state.storage->total, state.storage->free);
    gauge_->setVisible(showsGauge);

    appearance_->setAppearance(state.appearance);

    const bool scanning = state.scanAvailable && state.isScanning;
    const bool folderControls = state.scanAvailable && !state.isScanning && state.section != SorvelSection::overview &&
                                state.section != SorvelSection::developer;
    spinner_->setVisible(scanning);
    cancelScan_->setVisible(scanning);
    scanFolder_->setVisible(folderControls);
    rescan_->setVisible(folderControls && state.hasLastScannedFolder);
    scanFolder_->setEnabled(!state.busy);
    rescan_->setEnabled(!state.busy);
}

void ShellStatusBar::paintEvent(QPaintEvent* event) {
    Box::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRectF(0, barHeight - 1, width(), 1), SorvelPalette::line.resolve(colorScheme()));
}

}  // namespace sorvel
