// The security overview of the settings window: when the four security settings were last checked and how many
// are on, a button that checks them again, one card per setting with its result and an information panel, a note
// when the firewall is off, and a message after the user was sent elsewhere. Changes no setting.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "vitals/SecurityControl.h"

#include <QtCore/QPointer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace sorvel {

class SecurityControlCard;
class SorvelPillButton;
class SorvelSecurityOverviewStore;
class Text;

class SorvelSecurityOverview : public Box {
    Q_OBJECT

public:
    // Opens `url`; `answered` gets whether it opened, unless `context` went first.
    using OpenURL =
        std::function<void(const std::string& url, QObject* context, std::function<void(bool opened)> answered)>;

    // The store outlives the view (the settings window keeps it). `handoffMessage` and `infoControl` are where the
    // view starts: no message and no panel open unless given.
    explicit SorvelSecurityOverview(SorvelSecurityOverviewStore& store,
                                    std::optional<QString> handoffMessage = std::nullopt,
                                    std::optional<SecurityControl> infoControl = std::nullopt,
                                    QWidget* parent = nullptr);
    ~SorvelSecurityOverview() override;

    // How URLs open: the desktop's opener when not set; System Settings panes have no opener here.
    void setOpenURL(OpenURL openURL) { openURL_ = std::move(openURL); }
    // The clock of the status line; the system's when not set.
    void setClock(std::function<std::chrono::system_clock::time_point()> now);

    Text* statusLine() const { return statusLine_; }
    SorvelPillButton* checkButton() const { return check_; }
    SecurityControlCard* card(SecurityControl control) const;
    QWidget* firewallNote() const { return firewallNote_; }
    Text* handoffText() const { return handoff_; }
    const std::optional<QString>& handoffMessage() const { return handoffMessage_; }
    const std::optional<SecurityControl>& infoControl() const { return infoControl_; }
    Popover* infoPanel() const { return qobject_cast<Popover*>(panel_.data()); }
    // Whether the cards stand in one row (else two by two).
    bool cardsInOneRow() const { return oneRow_; }

    void showInfo(SecurityControl control);
    void openSettings(SecurityControl control, const std::string& url);
    void openGuidance(SecurityControl control);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshStatusLine();
    void arrangeCards();
    void closeInfo();
    void setHandoff(std::optional<QString> message);
    QWidget* infoContent(SecurityControl control);

    SorvelSecurityOverviewStore& store_;
    OpenURL openURL_;
    std::function<std::chrono::system_clock::time_point()> now_;
    std::optional<QString> handoffMessage_;
    std::optional<SecurityControl> infoControl_;
    Text* statusLine_;
    SorvelPillButton* check_;
    std::array<SecurityControlCard*, 4> cards_{};
    QWidget* cardGrid_;
    QWidget* firewallNote_;
    Text* handoff_;
    QTimer* statusTimer_;
    // A Popover; held as a widget, which it still is while its destruction tells this view it is going.
    QPointer<QWidget> panel_;
    bool oneRow_ = true;
    bool arranged_ = false;
};

}  // namespace sorvel
