// The administrator helper's log: the system log, and standard error for whoever started it by hand or in a test.
#pragma once

#include <syslog.h>

#include <string>

namespace sorvel::HelperLog {

// Once, first thing in the helper.
inline void open() { ::openlog("SorvelUninstallHelper", LOG_PID | LOG_PERROR, LOG_DAEMON); }

inline void write(int priority, const std::string& text) { ::syslog(priority, "%s", text.c_str()); }

}  // namespace sorvel::HelperLog
