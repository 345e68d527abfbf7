// A crash event as our crash-reporting client sends it, the filter every event passes before it leaves the
// machine (consent read at that moment), and the scrubbing that removes personal and free-text details.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class UserDefaults;

struct CrashStackFrame {
    std::optional<std::string> filename;
    // The path of the executable image the frame lies in.
    std::optional<std::string> package;
    std::optional<std::string> function;
    std::optional<std::string> instructionAddress;
    std::optional<nlohmann::json> vars;
    std::optional<std::string> contextLine;
    std::vector<std::string> preContext;
    std::vector<std::string> postContext;
    bool operator==(const CrashStackFrame&) const = default;
};

struct CrashStackTrace {
    std::vector<CrashStackFrame> frames;
    bool operator==(const CrashStackTrace&) const = default;
};

struct CrashMechanism {
    std::string type;
    std::optional<std::string> description;
    std::optional<nlohmann::json> data;
    bool operator==(const CrashMechanism&) const = default;
};

struct CrashException {
    std::string type;
    std::optional<std::string> value;
    std::optional<CrashMechanism> mechanism;
    std::optional<CrashStackTrace> stacktrace;
    bool operator==(const CrashException&) const = default;
};

struct CrashThread {
    std::optional<std::string> name;
    bool crashed = false;
    std::optional<CrashStackTrace> stacktrace;
    bool operator==(const CrashThread&) const = default;
};

struct CrashDebugImage {
    std::optional<std::string> codeFile;
    std::optional<std::string> imageAddress;
    bool operator==(const CrashDebugImage&) const = default;
};

struct CrashEvent {
    std::string eventID;
    double timestamp = 0;
    std::string platform = "native";
    std::string level = "fatal";
    std::optional<nlohmann::json> user;
    std::optional<nlohmann::json> request;
    std::optional<nlohmann::json> breadcrumbs;
    std::optional<nlohmann::json> extra;
    std::optional<nlohmann::json> tags;
    std::optional<std::string> message;
    std::optional<std::string> error;
    std::optional<std::string> serverName;
    std::optional<std::string> transaction;
    std::optional<std::map<std::string, nlohmann::json>> contexts;
    std::vector<CrashException> exceptions;
    std::vector<CrashThread> threads;
    std::optional<CrashStackTrace> stacktrace;
    std::vector<CrashDebugImage> debugImages;
    bool operator==(const CrashEvent&) const = default;
};

void to_json(nlohmann::json& json, const CrashEvent& event);

namespace CrashEventFilter {

inline constexpr std::string_view redactedValue = "Diagnostic details redacted";

// Nothing while "shareCrashDiagnostics" is off at this moment; otherwise the scrubbed event.
std::optional<CrashEvent> filterCrashEvent(CrashEvent event, const UserDefaults& defaults);
// Clears the user, request, breadcrumbs, extra data, tags, message, error, server name and transaction; keeps
// only the "os" context; redacts exception values and mechanisms; clears thread names; scrubs every stack
// trace; keeps only the last component of each image's path.
CrashEvent& scrubCrashEvent(CrashEvent& event);
// Per frame: no file name, variables or source lines; the package reduced to its last path component.
void scrubStackTrace(std::optional<CrashStackTrace>& stacktrace);

}  // namespace CrashEventFilter

}  // namespace sorvel
