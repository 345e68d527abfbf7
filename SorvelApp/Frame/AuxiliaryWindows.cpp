#include "SorvelApp/Frame/AuxiliaryWindows.h"

#include "SorvelApp/Acknowledgements/SorvelAcknowledgementsView.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/DesignSystem/SorvelTextSizePreference.h"
#include "SorvelApp/MenuBar/MenuBarExtra.h"
#include "SorvelApp/MenuBar/SorvelMenuBarPreferences.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "platform/UserDefaults.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// A window that follows only the system's reduced motion, not the app's own setting.
void applyTextSizeOnly(QWidget* root, UserDefaults& defaults) {
    SorvelTextSizePreference::apply(root, defaults);
    Environment::setReduceMotion(root, false);
}

// A window whose content fills it on the canvas, above a spacer.
QWidget* canvasWindow(const QString& title, QWidget* page, const QString& contentName = {}) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    content->setObjectName(contentName);
    content->background(SorvelPalette::canvas);
    Environment::setForeground(content, SorvelPalette::ink);
    content->add(fillWidth(page));
    content->addSpacer();
    layout->addWidget(content);
    return window;
}

}  // namespace

void AuxiliaryWindows::applyPreferences(QWidget* root, UserDefaults& defaults) {
    SorvelTextSizePreference::apply(root, defaults);
    SorvelReducedMotionPreference::apply(root, defaults);
}

QWidget* AuxiliaryWindows::settings(SorvelSettings::Services services, UserDefaults& defaults) {
    auto* window = new SorvelSettings(std::move(services));
    window->setWindowFlag(Qt::Window);
    applyPreferences(window, defaults);
    window->setMinimumSize(600, 600);
    window->resize(900, 860);
    return window;
}

QWidget* AuxiliaryWindows::menuBarSettings(UserDefaults& defaults) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Sorvel Settings · Menu bar"));
    auto* content = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    content->setObjectName(QStringLiteral("menu-bar-settings-content"));
    content->background(SorvelPalette::card);
    Environment::setForeground(content, SorvelPalette::ink);

    auto* toggle = new SorvelSwitchToggle(QStringLiteral("Show Sorvel in the menu bar"), SorvelPalette::violet);
    toggle->setObjectName(QStringLiteral("menu-bar-switch"));
    UserDefaultBinding::bind(toggle, defaults, std::string(MenuBarExtra::monitorKey),
                             [toggle](const UserDefaultBinding& binding) {
                                 toggle->setOn(binding.boolValue(MenuBarPreferences::monitorDefault));
                             });
    QObject::connect(toggle, &QAbstractButton::toggled, toggle,
                     [&defaults](bool on) { defaults.set(MenuBarExtra::monitorKey, PropertyListValue(on)); });
    content->add(fillWidth(padded(toggle, Edges::all(20))));
    content->add(fillWidth(sorvelDivider()));
    content->add(fillWidth(new SorvelMenuBarPreferences(defaults)));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    applyTextSizeOnly(window, defaults);
    window->setFixedWidth(520);
    window->adjustSize();
    return window;
}

QWidget* AuxiliaryWindows::acknowledgements(UserDefaults& defaults) {
    QWidget* window = canvasWindow(QStringLiteral("Acknowledgements"), new SorvelAcknowledgementsView());
    applyTextSizeOnly(window, defaults);
    window->resize(860, 600);
    return window;
}

}  // namespace sorvel
