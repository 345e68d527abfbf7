#include "SorvelApp/MenuBar/MenuBarExtra.h"

#include "SorvelApp/MenuBar/Logic/SorvelStorageMonitor.h"
#include "SorvelApp/MenuBar/Logic/MenuBarPresenter.h"
#include "SorvelApp/MenuBar/MenuBarTrayImage.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"

#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// The panel's window: frameless, above other windows, and telling its owner when it shows and hides.
class PanelWindow : public QWidget {
public:
    PanelWindow(std::function<void()> shown, std::function<void()> hidden)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          shown_(std::move(shown)),
          hidden_(std::move(hidden)) {
        setObjectName(QStringLiteral("menu-bar-panel"));
        setWindowTitle(QStringLiteral("Sorvel"));
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (shown_) shown_();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (hidden_) hidden_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> shown_;
    std::function<void()> hidden_;
};

}  // namespace

MenuBarExtra::MenuBarExtra(UserDefaults& defaults, SorvelStorageMonitor* monitor, QObject* parent)
    : QObject(parent), defaults_(defaults), monitor_(monitor) {
    trayWait_.setInterval(trayPollInterval);
    connect(&trayWait_, &QTimer::timeout, this, [this] {
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        if (inserted_ && !tray_ && available) setInserted(true);
        // The desktop's tray went away: nothing shows the icon or what the monitor samples until one comes back.
        if (tray_ && !available) removeIcon();
    });
    UserDefaultBinding::bind(this, defaults_, std::string(monitorKey), [this](const UserDefaultBinding& binding) {
        setInserted(binding.boolValue(MenuBarPreferences::monitorDefault));
    });
    for (const std::string_view key :
         {MenuBarPreferences::showStorageKey, MenuBarPreferences::showMemoryKey, MenuBarPreferences::showCPUKey})
        UserDefaultBinding::bind(this, defaults_, std::string(key), [this](const UserDefaultBinding&) { redraw(); });
    if (monitor_) Observe::changes(this, monitor_->status, monitor_->vitals, [this] { redraw(); });
    // A click elsewhere closes the panel, as a menu would; its own sheets do not.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!panel_ || !panel_->isVisible() || now == nullptr) return;
            // Judged a moment later: a sheet the panel showed hands the focus back to it when it ends.
            QTimer::singleShot(300, panel_.data(), [this] {
                QWidget* active = QApplication::activeWindow();
                if (panel_ && active != nullptr && active != panel_.data() && !Sheets::isSheet(active)) panel_->hide();
            });
        });
    }
}

MenuBarExtra::~MenuBarExtra() {
    delete panel_.data();
    delete tray_.data();
}

QString MenuBarExtra::meterText() const {
    if (!monitor_) return {};
    const MenuBarPresenter::Meters meters{
        UserDefaultBinding(defaults_, std::string(MenuBarPreferences::showStorageKey))
            .boolValue(MenuBarPreferences::showStorageDefault),
        UserDefaultBinding(defaults_, std::string(MenuBarPreferences::showMemoryKey))
            .boolValue(MenuBarPreferences::showMemoryDefault),
        UserDefaultBinding(defaults_, std::string(MenuBarPreferences::showCPUKey))
            .boolValue(MenuBarPreferences::showCPUDefault),
    };
    return qs(MenuBarPresenter::meterText(monitor_->status.get(), *monitor_->vitals, meters));
}

QString MenuBarExtra::accessibilityText() const {
    return qs(MenuBarPresenter::labelAccessibility(meterText().toStdString(),
                                                   monitor_ ? monitor_->status.get() : std::nullopt));
}

QImage MenuBarExtra::trayImage() const { return menuBarTrayImage(meterText(), 22); }

void MenuBarExtra::redraw() {
    if (!tray_) return;
    tray_->setIcon(menuBarTrayIcon(meterText()));
    // A tray shows no text beside its icon: the tooltip says what the drawn label says.
    tray_->setToolTip(accessibilityText());
}

void MenuBarExtra::removeIcon() {
    hidePanel();
    // Stopped whether or not a tray ever showed the icon: nothing else shows what it samples.
    if (monitor_) monitor_->stop();
    delete tray_.data();
}

void MenuBarExtra::setInserted(bool inserted) {
    inserted_ = inserted;
    if (!inserted) {
        trayWait_.stop();
        removeIcon();
        return;
    }
    // Watched while the extra is on: a desktop's tray may start after the application does, or quit before it.
    trayWait_.start();
    if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) activate(reason);
    });
    redraw();
    tray_->show();
    if (monitor_) monitor_->start();
}

void MenuBarExtra::activate(QSystemTrayIcon::ActivationReason reason) {
    if (!makePanelContent) {
        if (openMainWindow) openMainWindow();
        return;
    }
    if (panel_ && panel_->isVisible()) {
        // A double click's first click opened the panel; its second leaves it open.
        if (reason != QSystemTrayIcon::DoubleClick) panel_->hide();
        return;
    }
    showPanel();
}

void MenuBarExtra::hidePanel() {
    if (panel_) panel_->hide();
}

void MenuBarExtra::showPanel() {
    if (!panel_) {
        panel_ = new PanelWindow(
            [this] {
                if (panelShown) panelShown();
            },
            [this] {
                if (panelHidden) panelHidden();
            });
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        if (QWidget* content = makePanelContent()) layout->addWidget(content);
    }
    panel_->adjustSize();
    QRect icon = tray_ ? tray_->geometry() : QRect();
    QScreen* screen = panel_->screen() ? panel_->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (!icon.isValid()) icon = QRect(area.right() - 24, area.top(), 24, 0);
        QPoint position(icon.center().x() - panel_->width() / 2, icon.bottom() + 6);
        if (position.y() + panel_->height() > area.bottom()) position.setY(icon.top() - panel_->height() - 6);
        position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - panel_->width())));
        position.setY(std::max(position.y(), area.top()));
        panel_->move(position);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

}  // namespace sorvel
