// The panel that drops from the menu-bar item: the header band with its state line and settings button, then in a
// scroll area the storage card, the low-space banner, the Trash and Developer storage shortcuts, the memory section
// and the processor and battery tiles, and the footer with "Open Sorvel". Built once; every refresh updates it in
// place from the monitor, the Home scan, the cleanup engine and the settings.
#pragma once

#include "SorvelApp/MenuBar/Logic/SorvelStorageMonitor.h"
#include "SorvelApp/MenuBar/Logic/MenuBarPresenter.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/PublishedView.h"

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class MenuBarButton;
class MenuBarMemorySection;
class MenuBarStorageCard;
class PlainButton;
class ScrollView;
class Text;
class UserDefaults;

class SorvelMenuBarView : public View {
    Q_OBJECT

public:
    struct Services {
        SorvelStorageMonitor& monitor;
        UserDefaults& defaults;
        PublishedView<bool> scanning;
        PublishedView<bool> preparingCleanup;
        PublishedView<bool> cleanupBusy;
        // A deep Home scan of every category; the controller may refuse.
        std::function<void()> startFullScan;
        // Shows a section of the main window ("overview", "developer"), bringing the window forward.
        std::function<void(const std::string& section)> showSection;
        std::function<void()> openSettings;
        // Opens the Trash and closes the panel once it opened; else runs `notOpened` (the panel stays and says so).
        std::function<void(std::function<void()> notOpened)> openTrash;
        // Closes the panel.
        std::function<void()> dismiss;
        // Whether the app still runs as the one listed, and asking it politely to quit (true when it accepted).
        std::function<bool(const RunningApplication&)> stillRunning;
        std::function<bool(const RunningApplication&)> requestQuit;
        std::int32_t ownProcessID = 0;
        int logicalCores = 1;
        MenuBarPresenter::DateText date;
        // The main screen's visible height; none without a screen.
        std::function<std::optional<double>()> screenHeight;
    };

    explicit SorvelMenuBarView(Services services, QWidget* parent = nullptr);

    // The panel came on screen or left it.
    void panelShown();
    void panelHidden();

    bool canScan() const;
    bool scanDisabled() const;
    // The quit confirmation's target, while it is open.
    const std::optional<SorvelMenuBarProcess>& quitTarget() const { return quitTarget_; }
    void requestQuit(const SorvelMenuBarProcess& process);
    void confirmQuit(const RunningApplication& application);
    void cancelQuit();
    void startFullScan();

    Text* headline() const { return headline_; }
    MenuBarStorageCard* storageCard() const { return storage_; }
    QWidget* banner() const { return banner_; }
    MenuBarMemorySection* memorySection() const { return memory_; }
    ScrollView* scrollArea() const { return scroll_; }
    MenuBarButton* openButton() const { return open_; }
    MenuBarButton* trashButton() const { return trash_; }
    Text* trashDetail() const { return trashDetail_; }
    MenuBarButton* developerButton() const { return developer_; }
    PlainButton* settingsButton() const { return settings_; }
    PlainButton* hideButton() const { return hide_; }
    Text* cpuValue() const { return cpuValue_; }
    Text* batteryValue() const { return batteryValue_; }

protected:
    void environmentChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void resize();
    QWidget* shortcut(const std::string& symbol, const QString& title, const QString& detail, MenuBarButton* button,
                      Text** detailText = nullptr);
    QWidget* tile(const QString& title, Text*& value, Text*& detail);

    Services services_;
    std::optional<SorvelMenuBarProcess> quitTarget_;
    std::optional<QString> quitMessage_;
    Text* headline_;
    PlainButton* settings_;
    ScrollView* scroll_;
    MenuBarStorageCard* storage_;
    QWidget* banner_;
    MenuBarButton* trash_;
    Text* trashDetail_ = nullptr;
    MenuBarButton* developer_;
    MenuBarMemorySection* memory_;
    Text* cpuValue_;
    Text* cpuDetail_;
    Text* batteryValue_;
    Text* batteryDetail_;
    MenuBarButton* open_;
    PlainButton* hide_;
};

}  // namespace sorvel
