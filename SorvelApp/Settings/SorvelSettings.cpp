#include "SorvelApp/Settings/SorvelSettings.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsCard.h"
#include "SorvelApp/Settings/SettingsColors.h"
#include "SorvelApp/Settings/Logic/SettingsController.h"
#include "SorvelApp/Settings/SettingsPages.h"
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"
#include "SorvelApp/Settings/SorvelSettingsTab.h"
#include "SorvelApp/Telemetry/AnalyticsScreen.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtGui/QHideEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

SorvelSettings::SorvelSettings(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    auto& controller = *services_.controller;
    auto* root = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    root->setObjectName(QStringLiteral("settings-content"));
    root->background(SettingsColors::settingsCanvas);
    Environment::setForeground(root, SorvelPalette::ink);

    auto* bar = new Box(Box::Axis::horizontal, Qt::AlignVCenter, 6);
    bar->setObjectName(QStringLiteral("settings-tab-bar"));
    bar->setAccessibleName(QStringLiteral("Settings sections"));
    bar->addSpacer();
    for (const auto& title : SettingsPresenter::tabs()) {
        auto* button = new SorvelSettingsTab(QString::fromStdString(title), SettingsPresenter::tabSymbol(title));
        button->setObjectName(QStringLiteral("settings-tab-") + QString::fromStdString(title));
        connect(button, &QAbstractButton::clicked, this, [&controller, title] { controller.selectTab(title); });
        tabs_[title] = button;
        bar->add(button);
    }
    bar->addSpacer();
    bar->padding(Edges::symmetric(0, 10));
    bar->background(SorvelPalette::card);
    root->add(fillWidth(bar));
    root->add(fillWidth(sorvelDivider(SorvelPalette::divider)));

    stack_ = new QStackedWidget();
    root->add(applyFrame(stack_, Frame{.maxWidth = QWIDGETSIZE_MAX, .maxHeight = QWIDGETSIZE_MAX}));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);

    new AnalyticsScreen(this, SorvelFeature::settings, true, controller.telemetry());
    Observe::changes(this, controller.selectedTab, [this] { showTab(services_.controller->selectedTab.get()); });
    showTab(controller.selectedTab.get());
}

SorvelSettings::~SorvelSettings() = default;

SorvelSettingsTab* SorvelSettings::tab(const std::string& title) const {
    const auto found = tabs_.find(title);
    return found == tabs_.end() ? nullptr : found->second;
}

ScrollView* SorvelSettings::currentPage() const { return qobject_cast<ScrollView*>(stack_->currentWidget()); }

void SorvelSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) services_.controller->appeared();
}

void SorvelSettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) services_.controller->disappeared();
}

void SorvelSettings::showTab(const std::string& title) {
    for (auto& [name, button] : tabs_) button->setSelected(name == title);
    auto found = pages_.find(title);
    if (found == pages_.end()) {
        auto* page = new ScrollView(buildPage(title));
        page->setObjectName(QStringLiteral("settings-page-") + QString::fromStdString(title));
        stack_->addWidget(page);
        found = pages_.emplace(title, page).first;
    }
    found->second->verticalScrollBar()->setValue(0);
    stack_->setCurrentWidget(found->second);
    setWindowTitle(QString::fromStdString(title));
}

QWidget* SorvelSettings::buildPage(const std::string& title) {
    auto* column = new Box(Box::Axis::vertical, Qt::AlignLeft, 20);
    column->padding(Edges{22, 28, 28, 28});
    auto& controller = *services_.controller;
    if (title == SettingsPresenter::general) {
        SettingsPages::addGeneral(column, controller);
    } else if (title == SettingsPresenter::scanAndSafety) {
        SettingsPages::addScanAndSafety(column, controller, services_.home, services_.makeSecurityOverview);
    } else if (title == SettingsPresenter::privacy) {
        SettingsPages::addPrivacy(column, controller);
    } else if (title == SettingsPresenter::updates && services_.makeUpdateControls) {
        auto* card = new SettingsCard();
        card->addRow(services_.makeUpdateControls());
        auto* section = settingsSection(QStringLiteral("Updates"), card);
        SorvelFadeUp::apply(section);
        column->add(fillWidth(section));
    }
    column->add(new Text(QString::fromUtf8(SettingsPresenter::footerNote),
                         {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 4}));
    column->addSpacer();
    // At most 760 points of content, centred in the window's width.
    column->setMaximumWidth(760 + 56);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* centred = new QWidget();
    auto* row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(column, 1000, Qt::AlignTop);
    row->addStretch(1);
    return centred;
}

}  // namespace sorvel
