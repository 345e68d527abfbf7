/*
 * Words the alerts that LinkLauncher::decide and handle return in place of a started app, with the
 * app and drive names taken from the launcher's own Info.plist.
 */
#include "LauncherAlert.h"

namespace sorvel {

namespace {

std::string quoted(const std::string& text) { return "\u201C" + text + "\u201D"; }

}  // namespace

LauncherAlert LauncherAlert::damagedLink(const std::string& name) {
    return {quoted(name) + " can't be opened",
            "Sorvel's link to this app is damaged. Open Sorvel \u203A Move to SSD to fix it."};
}

LauncherAlert LauncherAlert::driveNotConnected(const std::string& name, const std::string& volume) {
    // The trailing true sets reminder, so exitStatus gives 0 for this alert; the other three leave
    // it false and give 1.
    return {quoted(name) + " is on " + quoted(volume),
            "Connect " + quoted(volume) + " and open " + name +
                " again. Sorvel moved this app to that drive to save space on your Mac.",
            true};
}

LauncherAlert LauncherAlert::anotherApp(const std::string& name, const std::string& volume) {
    return {quoted(name) + " can't be opened",
            "The app on " + quoted(volume) +
                " isn't the one Sorvel moved. Open Sorvel \u203A Move to SSD to check it."};
}

LauncherAlert LauncherAlert::openingFailed(const std::string& name, const std::string& description) {
    // The description is shown unaltered: either the fixed damaged-executable text or a
    // SubprocessError's what().
    return {quoted(name) + " couldn't open", description};
}

}  // namespace sorvel
