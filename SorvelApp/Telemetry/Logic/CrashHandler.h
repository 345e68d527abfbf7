// Catches the process's own crashes: handlers for the fatal signals on an alternate stack and a terminate
// handler, which write one raw record (mode 0600, never replacing a file) into the crash folder using only
// async-signal-safe calls, then let the crash take its course. The record holds the signal, the return
// addresses and the process's map of loaded images; no memory contents, environment or arguments. It is made
// into an event at the next launch (CrashRecord). One installation per process; main thread.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::CrashHandler {

inline constexpr std::string_view recordExtension = ".crashrecord";

// Creates the folder (0700) and those above it when missing and installs the handlers; the record will be
// "<folder>/<pid>.crashrecord". Installing again only changes the folder.
void install(const std::string& folder);
// Puts back the handlers that were there before install().
void uninstall();
bool installed();

}  // namespace sorvel::CrashHandler
