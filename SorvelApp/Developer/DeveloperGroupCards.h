// The Developer screen's group cards: a tool's or a project's header with its selection box, and the open group's
// finding and command rows with a command's run and output. Built afresh each time what a card shows changed.
#pragma once

#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QtCore/QString>

class QObject;
class QWidget;

namespace sorvel {

class Box;
class SorvelTelemetry;

struct DeveloperCardContext {
    DeveloperCleanerController& controller;
    SorvelTelemetry& telemetry;
    // The context of every connection the cards make.
    QObject* owner;
    std::function<void(const std::string& id)> toggleExpanded;
    std::function<void(const DeveloperFinding&)> showDetails;
    std::function<void(const DeveloperCommandAvailability&)> confirmRun;
    // Whether a group's header shows it open.
    std::function<bool(const std::string& id)> headerOpen;
    // Whether a group shows its rows.
    std::function<bool(const std::string& id)> showsRows;
    // Wraps an open group's rows, sliding them open or closed when its disclosure was just used.
    std::function<QWidget*(const std::string& id, Box* rows)> disclosed;
};

QWidget* developerProjectCard(const DeveloperCardContext& context, const DeveloperGroup& group);
QWidget* developerToolCard(const DeveloperCardContext& context, DeveloperTool tool,
                           const std::vector<DeveloperFinding>& findings);

}  // namespace sorvel
