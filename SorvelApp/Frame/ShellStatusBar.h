// The header bar across the top of the detail column: where the user is (volume and section), how full
// that volume is, the appearance menu, and the folder-scan controls.
#pragma once

#include "SorvelApp/Shared/Logic/SorvelSection.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class AppearanceMenuButton;
class PressableButton;
class SorvelButton;
class SorvelSpinner;
class StorageGauge;
class Text;

class ShellStatusBar : public Box {
    Q_OBJECT

public:
    static constexpr double barHeight = 56;

    struct State {
        std::optional<SorvelStorageStatus> storage = std::nullopt;
        SorvelSection section = SorvelSection::overview;
        std::string appearance = "system";
        // A folder-scan session is connected; without one there are no scan controls.
        bool scanAvailable = false;
        bool isScanning = false;
        bool hasLastScannedFolder = false;
        // The one-operation lock is held.
        bool busy = false;
        bool operator==(const State&) const = default;
    };

    explicit ShellStatusBar(QWidget* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return state_; }

    std::function<void()> cancelScan;
    std::function<void()> scanFolder;
    std::function<void()> rescan;
    std::function<void(std::string_view value)> appearanceChosen;

    Text* volumeText() const { return volume_; }
    Text* sectionText() const { return sectionTitle_; }
    StorageGauge* gauge() const { return gauge_; }
    AppearanceMenuButton* appearanceButton() const { return appearance_; }
    SorvelSpinner* spinner() const { return spinner_; }
    SorvelButton* cancelScanButton() const { return cancelScan_; }
    SorvelButton* scanFolderButton() const { return scanFolder_; }
    PressableButton* rescanButton() const { return rescan_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    State state_;
    Text* volume_;
    Text* sectionTitle_;
    StorageGauge* gauge_;
    AppearanceMenuButton* appearance_;
    SorvelSpinner* spinner_;
    SorvelButton* cancelScan_;
    SorvelButton* scanFolder_;
    PressableButton* rescan_;
};

}  // namespace sorvel
