// The startup and background items section of the activity screen: inspects the launchd folders when asked and
// lists what it found, and opens the Login Items settings. Changes nothing.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvel {

class SorvelButton;
class SorvelTelemetry;
class StartupInspectionController;
struct StartupSnapshot;
class Text;

class StartupInspectionView : public Box {
    Q_OBJECT

public:
    struct Services {
        StartupInspectionController& controller;
        SorvelTelemetry& telemetry;
        // Opens a URL; `answered` gets whether it opened, unless `context` went first.
        std::function<void(const std::string& url, QObject* context, std::function<void(bool opened)> answered)>
            openURL;
    };

    explicit StartupInspectionView(Services services, QWidget* parent = nullptr);

    SorvelButton* inspectButton() const { return inspect_; }
    SorvelButton* loginItemsButton() const { return loginItems_; }
    QWidget* progressLine() const { return progress_; }
    QWidget* snapshotBlock() const { return snapshotBlock_; }
    Text* dateLine() const { return dateLine_; }
    Text* emptyMessage() const { return empty_; }
    // The entry blocks on show, in the snapshot's order: first line, place line, note.
    std::vector<std::vector<QString>> shownEntries() const;

private:
    struct EntryBlock {
        QWidget* block;
        Text* title;
        Text* place;
        Text* note;
    };
    struct CoverageBlock {
        QWidget* block;
        Text* title;
        Text* path;
        Text* message;
    };

    void refresh();
    void showSnapshot(const StartupSnapshot& snapshot);
    void openLoginItemsSettings();

    Services services_;
    SorvelButton* inspect_;
    SorvelButton* loginItems_;
    QWidget* progress_;
    Box* snapshotBlock_;
    Text* dateLine_;
    Box* coverageList_;
    Text* empty_;
    Box* entryList_;
    // Kept and refilled for the next result; the ones past its length are hidden.
    std::vector<CoverageBlock> coverage_;
    std::vector<EntryBlock> entries_;
};

}  // namespace sorvel
