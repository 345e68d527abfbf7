/*
 * Turns settings state into the words, symbol names and choices the settings window shows, without
 * touching a widget. The functions keep no changeable state, so a caller passes in all they need
 * and may call them in any order. Some lean on others: sections asks sectionTab where each title
 * belongs, and buildDetails reads the information dictionary through infoString and its date
 * through internetDate. Missing or unknown input mostly meets a fallback, such as the "circle"
 * symbol or the General tab.
 */
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"

#include <cstdio>
#include <ctime>
#include <map>

namespace sorvel::SettingsPresenter {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this file.
const char* const footerNote =
    "Preferences are saved on this Mac. Folders macOS won\u2019t let Sorvel read are listed as incomplete coverage. "
    "Anonymous usage analytics is on by default and can be turned off in Privacy; crash reports are sent only if "
    "you turn them on. Sorvel never bypasses permissions or schedules cleanup. Cleanup permanently deletes selected "
    "files and cannot be undone.";

const std::vector<std::string>& tabs() {
    static const std::vector<std::string> titles{std::string(general), std::string(scanAndSafety), std::string(privacy),
                                                 std::string(updates)};
    return titles;
}

std::string tabSymbol(std::string_view tab) {
    // The transparent std::less<> lets find take the string_view as it is, without building a
    // std::string for the lookup.
    static const std::map<std::string, std::string, std::less<>> symbols{
        {std::string(general), "gearshape"},
        {std::string(scanAndSafety), "checkmark.shield"},
        {std::string(privacy), "lock"},
        {std::string(updates), "arrow.triangle.2.circlepath"},
    };
    const auto found = symbols.find(tab);
    return found == symbols.end() ? "circle" : found->second;
}

// Appearance, Menu bar, Reminders and About Sorvel have no line here and reach General through the
// last return. A title added to sections for another tab needs its own line, or it will turn up
// under General.
std::string sectionTab(std::string_view section) {
    if (section == "Updates") return std::string(updates);
    if (section == "Privacy & diagnostics") return std::string(privacy);
    if (section == "Welcome & access") return std::string(scanAndSafety);
    return std::string(general);
}

// Filters two fixed runs of titles through sectionTab, keeping their order, and puts the Scan &
// safety content between them. For "Scan & safety" the first run gives nothing, then "" is added,
// then "Welcome & access". A tab title that matches nothing gives an empty list.
std::vector<std::string> sections(std::string_view tab, bool hasUpdateControls) {
    std::vector<std::string> stack;
    if (hasUpdateControls) stack.push_back("Updates");
    for (const char* title : {"Appearance", "Menu bar", "Privacy & diagnostics", "Reminders"}) stack.push_back(title);
    std::vector<std::string> shown;
    for (const auto& title : stack) {
        if (sectionTab(title) == tab) shown.push_back(title);
    }
    if (tab == scanAndSafety) shown.push_back("");
    for (const char* title : {"Welcome & access", "About Sorvel"}) {
        if (sectionTab(title) == tab) shown.push_back(title);
    }
    return shown;
}

// Only a definite notGranted gets the slashed eye. unknown shares the open eye with granted,
// although fullDiskAccessDetail words it like notGranted.
std::string fullDiskAccessSymbol(FullDiskAccessStatus status) {
    return status == FullDiskAccessStatus::notGranted ? "eye.slash" : "eye";
}

// The order of the checks decides: granted wins whatever was pressed, and settingsOpened counts
// only once attempted is true. So unknown with attempted false and settingsOpened true still gives
// the purpose and the broad-access notice.
std::string fullDiskAccessDetail(FullDiskAccessStatus status, bool attempted, bool settingsOpened) {
    const std::string purpose =
        "Lets Sorvel look inside protected folders like Mail and Safari caches, so scans are complete.";
    if (status == FullDiskAccessStatus::granted) return purpose;
    if (!attempted) {
        return purpose + " It grants broad access to files, including other apps\u2019 data. You choose what gets "
                         "removed.";
    }
    if (settingsOpened) {
        return "In System Settings, click +, choose Sorvel in Applications and turn it on. Then click Reopen "
               "Sorvel: macOS applies the change only after Sorvel reopens.";
    }
    return "System Settings could not be opened. Open Privacy & Security \u2192 Full Disk Access yourself.";
}

// Does not ask whether System Settings opened, so the button also shows beside the text that tells
// the user to open it by hand.
bool showsReopen(FullDiskAccessStatus status, bool attempted) {
    return attempted && status != FullDiskAccessStatus::granted;
}

std::string adminHelperDetail(const SorvelAdminHelper::Status& status, const std::optional<std::string>& message) {
    // A message replaces the status text for every kind, even the reason of an unavailable helper.
    if (message) return *message;
    using Kind = SorvelAdminHelper::Status::Kind;
    switch (status.kind) {
    case Kind::off:
        return "Off. Turn it on to uninstall apps installed with administrator rights and clean system caches, "
               "logs and leftovers. macOS asks you to approve it once.";
    case Kind::awaitingApproval:
        return "Waiting for your approval in System Settings \u2192 General \u2192 Login Items & Extensions.";
    case Kind::on:
        return "On. Sorvel can uninstall apps installed with administrator rights and clean Mac-wide caches, "
               "logs and leftovers, one reviewed item at a time. Turning it off makes those inspection-only "
               "again.";
    case Kind::unavailable: break;
    }
    return status.reason;
}

HelperControls adminHelperControls(const SorvelAdminHelper::Status& status) {
    using Kind = SorvelAdminHelper::Status::Kind;
    switch (status.kind) {
    case Kind::off: return HelperControls::turnOn;
    case Kind::awaitingApproval: return HelperControls::approveOrTurnOff;
    case Kind::on: return HelperControls::turnOff;
    case Kind::unavailable: break;
    }
    return HelperControls::offLabel;
}

std::optional<std::string> reminderProblem(ReminderState state) {
    if (state == ReminderState::denied) {
        return "Notifications are off for Sorvel, so reminders can\u2019t appear. Turn them on in System Settings "
               "\u2192 Notifications, then try again.";
    }
    if (state == ReminderState::failed) {
        return "The reminder couldn\u2019t be scheduled. Try turning it off and on again.";
    }
    return std::nullopt;
}

std::string analyticsHelp(bool configured) {
    if (!configured) return "Not available in this build, so nothing is sent.";
    return "On by default. Shares which features you use and whether tasks succeed, with a random install ID and "
           "basic app, macOS, Mac-model and display details. File names, paths, file contents, search text, the "
           "list of apps and hardware serial numbers are never sent.";
}

std::string crashDiagnosticsHelp(bool configured) {
    if (!configured) return "Not available in this build. macOS still keeps its own crash reports on this Mac.";
    return "Off unless you turn it on. Sends crash and freeze reports, with personal details removed, so problems "
           "can be fixed. Separate from usage analytics.";
}

namespace {

// Null when the key is absent or its value is not a string, so a number under CFBundleVersion
// counts as missing and the caller's fallback is used.
const std::string* infoString(const PropertyListValue::Dictionary& info, std::string_view key) {
    const auto found = info.find(key);
    return found == info.end() ? nullptr : found->second.stringValue();
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> internetDate(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    // %n stores the number of characters read and is not counted in the result, so six is a full
    // match. Asking for 19 turns away shortened fields: "2026-1-3T09:30:00Z" fills all six but
    // stops at 17. It also keeps substr(19) below within the text.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        consumed != 19) {
        return std::nullopt;
    }
    const std::string_view zone = text.substr(19);
    long offset = 0;
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int zoneHours = 0, zoneMinutes = 0;
        if (std::sscanf(copy.c_str() + 20, "%2d:%2d", &zoneHours, &zoneMinutes) != 2) return std::nullopt;
        // Seconds east of UTC: "+02:00" gives 7200 and "-05:30" gives -19800.
        offset = (zoneHours * 3600L + zoneMinutes * 60L) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // timegm carries out-of-range fields over instead of refusing them, so month 13 would become
    // January of the next year. Second 60 is let through, as a leap second, and runs on into the
    // next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the Mac's own time zone. Taking the
    // offset away afterwards turns 11:30 at +02:00 into 09:30 UTC.
    const std::time_t utc = timegm(&parts);
    return std::chrono::system_clock::from_time_t(utc - offset);
}

std::string buildDetails(const PropertyListValue::Dictionary& info,
                         std::optional<std::chrono::system_clock::time_point> executableModified,
                         const std::function<std::string(std::chrono::system_clock::time_point)>& formatDate) {
    const auto* version = infoString(info, "CFBundleShortVersionString");
    const auto* build = infoString(info, "CFBundleVersion");
    const auto* revision = infoString(info, "SorvelBuildRevision");
    const auto* date = infoString(info, "SorvelBuildDate");
    std::optional<std::chrono::system_clock::time_point> built = date ? internetDate(*date) : std::nullopt;
    if (!built) built = executableModified;
    std::string line = "Sorvel " + (version ? *version : std::string("development")) + " (" +
                       (build ? *build : std::string("local")) + ")";
    if (revision) line += " \u00B7 " + *revision;
    // With neither a build date nor a modification time this part is left out and formatDate is
    // not called.
    if (built) line += " \u00B7 Built " + formatDate(*built);
    return line;
}

std::string aboutTitle(const PropertyListValue::Dictionary& info) {
    const auto* version = infoString(info, "CFBundleShortVersionString");
    return "Sorvel " + (version ? *version : std::string("1.0"));
}

std::string abbreviatedPath(const std::string& path, const std::string& home) {
    // With an empty home the prefix test below would match any absolute path and show
    // "/Volumes/Data" as "~/Volumes/Data"; with "/" as home, the root itself would become "~".
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    // The character after the prefix must be a slash, or /home/adam would count as inside
    // /home/ada. The home path has to come without a trailing slash; with one, the test looks one
    // character too far and a path inside it is returned whole.
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/') {
        return "~" + path.substr(home.size());
    }
    return path;
}

}  // namespace sorvel::SettingsPresenter
