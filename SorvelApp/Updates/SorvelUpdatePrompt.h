// The question asked when a check found a newer version: the found version and the running one, and the three
// answers "Install Update", "Remind Me Later" and "Skip This Version", as a dialog sheet of the window the user
// works in.
#pragma once

#include "SorvelApp/DesignSystem/SorvelDialog.h"

#include <functional>
#include <string_view>

namespace sorvel {

namespace SorvelUpdatePrompt {

enum class Answer { install, remindLater, skip };

// The dialog for that found version; `running` may be empty when this build does not know its own.
SorvelDialog::Configuration configuration(std::string_view found, std::string_view running);

// Presents the prompt; `answered` runs once after the sheet has ended. False when no window could take it.
bool present(std::string_view found, std::string_view running, std::function<void(Answer)> answered);

// Hands an answer to the updater that found the version (SorvelUpdater, or a test's stand-in).
template <class Updater>
void apply(Updater& updater, Answer answer) {
    switch (answer) {
    case Answer::install: updater.installUpdate(); break;
    case Answer::remindLater: updater.remindLater(); break;
    case Answer::skip: updater.skipVersion(); break;
    }
}

}  // namespace SorvelUpdatePrompt

}  // namespace sorvel
