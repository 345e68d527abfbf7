#include "SorvelApp/Frame/ShellSidebar.h"

#include "SorvelApp/DesignSystem/SorvelBrandLogo.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Frame/SidebarRow.h"
#include "SorvelApp/Frame/SidebarScrollIndicators.h"
#include "SorvelApp/Frame/SidebarSettingsButton.h"
#include "SorvelApp/Frame/SidebarStyle.h"
#include "SorvelApp/Frame/SidebarToolsHeading.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// The window manager draws the title bar above the content here, so the top keeps only a small
// margin that centres the logo on the header bar beside it.
constexpr int topSpace = 8;

}  // namespace

const QString ShellSidebar::tagline = QStringLiteral("Clear space, safely.");

ShellSidebar::ShellSidebar(QWidget* parent) : View(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(static_cast<int>(SidebarStyle::width));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    Environment::setForeground(this, SidebarStyle::selectedForeground);

    // Brand: the wordmark on a white plate, then the tagline.
    auto* logo = new SorvelBrandLogo(SorvelBrandLogoStyle::wordmark, SorvelBrandContrast::automatic, true);
    Environment::setColorScheme(logo, ColorScheme::light);
    fixedSize(logo, 96, 32);
    Box* plate = HStack(Qt::AlignVCenter, 0, {logo});
    plate->padding(Edges::symmetric(11, 4))->background(SorvelPalette::white, Shape::rounded(10));
    auto* taglineText = new Text(tagline, {.size = 11, .color = SidebarStyle::tagline, .truncates = true});
    brand_ = VStack(Qt::AlignLeft, 6, {plate, taglineText});

    // The list: main rows, the tools heading, the tool rows.
    Box* content = VStack(Qt::AlignLeft, 4, {});
    for (SorvelSection section : SorvelSections::primarySections) {
        rows_[section] = new SidebarRow(section);
        content->add(fillWidth(rows_[section]));
    }
    heading_ = new SidebarToolsHeading;
    content->add(fillWidth(heading_));
    Box* tools = VStack(Qt::AlignLeft, 1, {});
    for (SorvelSection section : SorvelSections::toolSections) {
        rows_[section] = new SidebarRow(section);
        tools->add(fillWidth(rows_[section]));
    }
    toolRows_ = fillWidth(tools);
    content->add(toolRows_);
    content->addSpacer();
    list_ = new ScrollView(content);
    list_->setWidgetResizable(true);
    list_->setFocusPolicy(Qt::NoFocus);
    indicators_ = new SidebarScrollIndicators(this);
    indicators_->attach(list_);

    // Footer: a faint rule, then Settings.
    settings_ = new SidebarSettingsButton;
    auto* divider = new Box(Box::Axis::vertical, {}, 0);
    divider->background(SidebarStyle::footerDivider);
    divider->setFixedHeight(1);
    Accessibility::setHidden(divider);

    auto* layout = new QVBoxLayout(this);
    const int padding = static_cast<int>(SidebarStyle::horizontalPadding);
    layout->setContentsMargins(padding, topSpace, padding, 14);
    layout->setSpacing(0);
    layout->addWidget(brand_);
    layout->addWidget(list_, 1);
    layout->addWidget(divider);
    layout->addWidget(settings_);
    setCompact(false);
}

SidebarItem* ShellSidebar::item(const SorvelSidebarFocusTarget& target) const {
    if (target.kind == SorvelSidebarFocusTarget::Kind::tools) return heading_;
    const auto section = SorvelSections::fromRawValue(target.section);
    return section ? rows_.at(*section) : nullptr;
}

bool ShellSidebar::toolsShown() const { return !toolRows_->isHidden(); }

void ShellSidebar::setSelection(SorvelSection section) {
    for (auto& [rowSection, row] : rows_) row->setSelected(rowSection == section);
}

void ShellSidebar::setToolsExpanded(bool expanded, bool animated) {
    heading_->setExpanded(expanded, animated);
    toolRows_->setVisible(expanded);
}

void ShellSidebar::setKeyboardFocus(bool keyboardFocus) {
    for (auto& [section, row] : rows_) row->setKeyboardFocus(keyboardFocus);
    heading_->setKeyboardFocus(keyboardFocus);
}

void ShellSidebar::setCompact(bool compact) {
    compact_ = compact;
    brand_->padding(Edges{3, compact ? 2.0 : 8.0, 22, compact ? 2.0 : 8.0});
    for (auto& [section, row] : rows_) row->setCompact(compact);
    heading_->setCompact(compact);
    settings_->setCompact(compact);
}

void ShellSidebar::setDuplicateCount(std::size_t count) { rows_.at(SorvelSection::duplicates)->setBadgeCount(count); }

void ShellSidebar::scrollToItem(const SorvelSidebarFocusTarget& target) {
    if (target.kind != SorvelSidebarFocusTarget::Kind::section) return;
    if (SidebarItem* widget = item(target); widget != nullptr && widget->isVisible())
        list_->ensureWidgetVisible(widget, 0, 0);
}

void ShellSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), SidebarStyle::panel.resolve(colorScheme()));
}

}  // namespace sorvel
