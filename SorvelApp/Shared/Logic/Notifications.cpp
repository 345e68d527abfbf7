/*
 * Gives the Home screen's scan commands their text; a value outside the enumeration reads as
 * "start".
 */
#include "SorvelApp/Shared/Logic/Notifications.h"

namespace sorvel::HomeScanCommands {

std::string_view rawValue(HomeScanCommand command) {
    switch (command) {
    case HomeScanCommand::start: return "start";
    case HomeScanCommand::cancel: return "cancel";
    }
    return "start";
}

}  // namespace sorvel::HomeScanCommands
