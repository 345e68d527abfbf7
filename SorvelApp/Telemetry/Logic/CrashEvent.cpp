/*
 * Filters a crash event by consent, strips it in place and turns what is left into JSON. The two
 * halves are independent: to_json() writes whatever the event holds, so an event has to go through
 * filterCrashEvent() before it is serialised for sending. Scrubbing works by emptying optional
 * fields, and the serialiser leaves empty optionals out, so a cleared detail disappears along with
 * its key.
 */
#include "CrashEvent.h"

#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"

namespace sorvel {

namespace {

using nlohmann::json;

// An absent value leaves no key at all, rather than a null.
template <typename T>
void putIfPresent(json& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

// "/usr/lib/libfoo.so" gives "libfoo.so", "/opt/app/" gives "app", and "/" or an empty text gives
// nothing. The result is a copy, so it may be assigned back to the field it was read from.
std::optional<std::string> lastPathComponent(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    std::string_view text = *path;
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    const auto slash = text.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (last.empty()) return std::nullopt;
    return std::string(last);
}

json stackTraceJSON(const CrashStackTrace& trace) {
    json frames = json::array();
    for (const auto& frame : trace.frames) {
        json entry = json::object();
        putIfPresent(entry, "filename", frame.filename);
        putIfPresent(entry, "package", frame.package);
        putIfPresent(entry, "function", frame.function);
        putIfPresent(entry, "instruction_addr", frame.instructionAddress);
        putIfPresent(entry, "vars", frame.vars);
        putIfPresent(entry, "context_line", frame.contextLine);
        if (!frame.preContext.empty()) entry["pre_context"] = frame.preContext;
        if (!frame.postContext.empty()) entry["post_context"] = frame.postContext;
        frames.push_back(std::move(entry));
    }
    // The double braces matter: a list holding one key and value pair becomes an object, while a
    // single pair of braces would make an array.
    return {{"frames", std::move(frames)}};
}

}  // namespace

// Found by nlohmann/json through the event's namespace, so an event converts to JSON implicitly.
// Exceptions, threads and images are written even when empty, as empty arrays inside their wrapper
// objects.
void to_json(nlohmann::json& out, const CrashEvent& event) {
    out = json::object();
    out["event_id"] = event.eventID;
    out["timestamp"] = event.timestamp;
    out["platform"] = event.platform;
    out["level"] = event.level;
    putIfPresent(out, "user", event.user);
    putIfPresent(out, "request", event.request);
    putIfPresent(out, "breadcrumbs", event.breadcrumbs);
    putIfPresent(out, "extra", event.extra);
    putIfPresent(out, "tags", event.tags);
    putIfPresent(out, "message", event.message);
    putIfPresent(out, "error", event.error);
    putIfPresent(out, "server_name", event.serverName);
    putIfPresent(out, "transaction", event.transaction);
    putIfPresent(out, "contexts", event.contexts);
    json exceptions = json::array();
    for (const auto& exception : event.exceptions) {
        json entry = {{"type", exception.type}};
        putIfPresent(entry, "value", exception.value);
        if (exception.mechanism) {
            json mechanism = {{"type", exception.mechanism->type}};
            putIfPresent(mechanism, "description", exception.mechanism->description);
            putIfPresent(mechanism, "data", exception.mechanism->data);
            entry["mechanism"] = std::move(mechanism);
        }
        if (exception.stacktrace) entry["stacktrace"] = stackTraceJSON(*exception.stacktrace);
        exceptions.push_back(std::move(entry));
    }
    out["exception"] = {{"values", std::move(exceptions)}};
    json threads = json::array();
    for (const auto& thread : event.threads) {
        json entry = {{"crashed", thread.crashed}};
        putIfPresent(entry, "name", thread.name);
        if (thread.stacktrace) entry["stacktrace"] = stackTraceJSON(*thread.stacktrace);
        threads.push_back(std::move(entry));
    }
    out["threads"] = {{"values", std::move(threads)}};
    if (event.stacktrace) out["stacktrace"] = stackTraceJSON(*event.stacktrace);
    json images = json::array();
    for (const auto& image : event.debugImages) {
        // The type is fixed to "elf", the format of Linux executables and libraries; the event
        // carries no type of its own.
        json entry = {{"type", "elf"}};
        putIfPresent(entry, "code_file", image.codeFile);
        putIfPresent(entry, "image_addr", image.imageAddress);
        images.push_back(std::move(entry));
    }
    out["debug_meta"] = {{"images", std::move(images)}};
}

namespace CrashEventFilter {

// Takes the event by value, so scrubbing never alters an object the caller kept.
std::optional<CrashEvent> filterCrashEvent(CrashEvent event, const UserDefaults& defaults) {
    if (!TelemetryConsent::crashDiagnosticsAllowed(defaults)) return std::nullopt;
    // The scrubber returns a reference to the parameter; without the move the whole event would be
    // copied into the result.
    return std::move(scrubCrashEvent(event));
}

// Edits the event in place and returns the same object. Exception types, function names and
// addresses stay, since they are what a crash is located by. A new field in CrashEvent passes
// through untouched until it is handled here.
CrashEvent& scrubCrashEvent(CrashEvent& event) {
    event.user.reset();
    event.request.reset();
    event.breadcrumbs.reset();
    event.extra.reset();
    event.tags.reset();
    event.message.reset();
    event.error.reset();
    event.serverName.reset();
    event.transaction.reset();
    if (event.contexts) {
        // Built as an allow list, so an unknown context is dropped by default. With contexts but
        // no "os" among them an empty map remains, which is written as {}; an event without
        // contexts stays without.
        std::map<std::string, nlohmann::json> kept;
        if (const auto os = event.contexts->find("os"); os != event.contexts->end()) kept.insert(*os);
        event.contexts = std::move(kept);
    }
    for (auto& exception : event.exceptions) {
        // Set even where there was no value, so the result does not tell whether the exception
        // carried a text.
        exception.value = std::string(redactedValue);
        if (exception.mechanism) {
            exception.mechanism->description.reset();
            exception.mechanism->data.reset();
        }
        scrubStackTrace(exception.stacktrace);
    }
    for (auto& thread : event.threads) {
        thread.name.reset();
        scrubStackTrace(thread.stacktrace);
    }
    scrubStackTrace(event.stacktrace);
    // The folders of a path can hold the user's name; the file name and the load address are
    // enough to match frames to an image.
    for (auto& image : event.debugImages) image.codeFile = lastPathComponent(image.codeFile);
    return event;
}

// Shared by the traces of exceptions, threads and the event itself. Frames are kept in number and
// order, so the shape of the call stack survives.
void scrubStackTrace(std::optional<CrashStackTrace>& stacktrace) {
    if (!stacktrace) return;
    for (auto& frame : stacktrace->frames) {
        frame.filename.reset();
        frame.package = lastPathComponent(frame.package);
        frame.vars.reset();
        frame.contextLine.reset();
        frame.preContext.clear();
        frame.postContext.clear();
    }
}

}  // namespace CrashEventFilter

}  // namespace sorvel
