// The settings window's texts and decisions as plain values: its tabs and which section shows on which, the
// footer, the rows that follow a state (Full Disk Access, the administrator helper, the reminder, the consents),
// the build-details line and how a skipped folder is shown.
#pragma once

#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "model/FullDiskAccessStatus.h"
#include "platform/PropertyListValue.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

namespace SettingsPresenter {

inline constexpr std::string_view general = "General";
inline constexpr std::string_view scanAndSafety = "Scan & safety";
inline constexpr std::string_view privacy = "Privacy";
inline constexpr std::string_view updates = "Updates";

// The tab titles in tab order.
const std::vector<std::string>& tabs();
// The tab's symbol; "circle" for a title without one.
std::string tabSymbol(std::string_view tab);
// The tab a section title belongs to; "General" for a title not listed.
std::string sectionTab(std::string_view section);
// The section titles a tab shows, top to bottom ("" stands for the Scan & safety content); "Updates" only
// when the window has update controls.
std::vector<std::string> sections(std::string_view tab, bool hasUpdateControls);

extern const char* const footerNote;

// The Full Disk Access tile's symbol; its colours are those of the status chip beside it.
std::string fullDiskAccessSymbol(FullDiskAccessStatus status);
std::string fullDiskAccessDetail(FullDiskAccessStatus status, bool attempted, bool settingsOpened);
bool showsReopen(FullDiskAccessStatus status, bool attempted);

enum class HelperControls { turnOn, approveOrTurnOff, turnOff, offLabel };
std::string adminHelperDetail(const SorvelAdminHelper::Status& status, const std::optional<std::string>& message);
HelperControls adminHelperControls(const SorvelAdminHelper::Status& status);

// The reminder's third row: its help text, or nothing when the row is hidden.
enum class ReminderState { off, scheduled, denied, failed };
std::optional<std::string> reminderProblem(ReminderState state);

std::string analyticsHelp(bool configured);
std::string crashDiagnosticsHelp(bool configured);

// "Sorvel 1.4.2 (318) · r42 · Built …" from the information dictionary; the executable's modification time when
// the build date is missing or does not parse; `formatDate` turns the time into the user's text.
std::string buildDetails(const PropertyListValue::Dictionary& info,
                         std::optional<std::chrono::system_clock::time_point> executableModified,
                         const std::function<std::string(std::chrono::system_clock::time_point)>& formatDate);
// The title row's version: "1.0" when the dictionary has none.
std::string aboutTitle(const PropertyListValue::Dictionary& info);
// An ISO-8601 internet date and time with a zone ("2026-12-13T09:30:00Z", "…+02:00"); nothing otherwise.
std::optional<std::chrono::system_clock::time_point> internetDate(std::string_view text);

// The path with the home folder shown as "~".
std::string abbreviatedPath(const std::string& path, const std::string& home);

}  // namespace SettingsPresenter

}  // namespace sorvel
