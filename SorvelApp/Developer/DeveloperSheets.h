// The Developer screen's sheets and the confirmations before its destructive steps: a finding's details, "How
// Sorvel decides", the code folders, running a tool's command and deleting findings. A sheet's buttons act only
// while this object lives.
#pragma once

#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"
#include "platform/Lifetime.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace sorvel {

class SheetWindow;
class SorvelTelemetry;

class DeveloperSheets {
public:
    struct Services {
        std::shared_ptr<DeveloperCleanerController> controller;
        SorvelTelemetry& telemetry;
        // The hooks of DeveloperStorageView::Services; each has the desktop's behaviour when empty.
        std::function<std::optional<std::vector<FileURL>>(const FileURL& start)> chooseFolders;
        std::function<void(const FileURL&)> reveal;
        std::function<void(const QString& title, const QString& message, const QString& action,
                           std::function<void()> confirm)>
            confirm;
        // The widget whose window carries the sheets; the context of their buttons' connections.
        QWidget* host;
    };

    explicit DeveloperSheets(Services services);
    DeveloperSheets(const DeveloperSheets&) = delete;
    DeveloperSheets& operator=(const DeveloperSheets&) = delete;

    void showDetails(const DeveloperFinding& finding);
    void showSafeguards();
    void openCodeFolders();
    void chooseCodeFolders();
    QWidget* detailsContent(const DeveloperFinding& finding, std::function<void()> close);
    QWidget* safeguardsContent(std::function<void()> close);
    QWidget* codeFoldersContent(std::function<void()> close);
    const std::optional<DeveloperFinding>& inspected() const { return inspected_; }

    void confirmRun(const DeveloperCommandAvailability& available);
    void confirmDeletion(std::vector<DeveloperFinding> findings);

private:
    DeveloperCleanerController& controller() const { return *services_.controller; }
    void present(QWidget* content, std::optional<DeveloperFinding> finding);
    std::function<void()> closer();

    Services services_;
    Lifetime lifetime_;
    std::optional<DeveloperFinding> inspected_;
    SheetWindow* sheet_ = nullptr;
};

}  // namespace sorvel
