#include "platform/SetIdEnvironment.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace sorvel::SetIdEnvironment {

namespace {

// Display, session, locale and folders: each selects data, never code.
constexpr std::array exactNames{
    std::string_view("DISPLAY"),
    std::string_view("WAYLAND_DISPLAY"),
    std::string_view("XAUTHORITY"),
    std::string_view("HOME"),
    std::string_view("USER"),
    std::string_view("LOGNAME"),
    std::string_view("LANG"),
    std::string_view("LANGUAGE"),
    std::string_view("TZ"),
    std::string_view("XDG_RUNTIME_DIR"),
    std::string_view("XDG_SESSION_TYPE"),
    std::string_view("XDG_CURRENT_DESKTOP"),
    std::string_view("XDG_CONFIG_HOME"),
    std::string_view("XDG_DATA_HOME"),
    std::string_view("XDG_CACHE_HOME"),
    std::string_view("XDG_STATE_HOME"),
    std::string_view("DBUS_SESSION_BUS_ADDRESS"),
    // The toolkit picks its platform and scaling among what is installed; the plugin folders stay root's.
    std::string_view("QT_QPA_PLATFORM"),
    std::string_view("QT_SCALE_FACTOR"),
    std::string_view("QT_SCREEN_SCALE_FACTORS"),
    std::string_view("QT_ENABLE_HIGHDPI_SCALING"),
    std::string_view("QT_FONT_DPI"),
    // The application's own interface: a folder to scan at launch and the headless rendering. Its test aids (the
    // widget probe, the helper's test hook) and diagnostics are not kept: a set-id start is a person's.
    std::string_view("SORVEL_SCAN_PATH"),
    std::string_view("SORVEL_RENDER_PNG"),
    std::string_view("SORVEL_SIZE_MODE"),
    std::string_view("SORVEL_RENDER_W"),
    std::string_view("SORVEL_RENDER_H"),
};

// The locale's categories.
constexpr std::array prefixes{std::string_view("LC_")};

}  // namespace

bool startedSetId() { return ::getauxval(AT_SECURE) != 0; }

bool keeps(std::string_view entry) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = entry.substr(0, equals);
    // A remote-display or touch-over-network platform would take input from outside the session.
    if (name == "QT_QPA_PLATFORM") {
        const std::string_view value = entry.substr(equals + 1);
        return value == "xcb" || value == "wayland" || value == "offscreen";
    }
    for (std::string_view exact : exactNames)
        if (name == exact) return true;
    for (std::string_view prefix : prefixes)
        if (name.starts_with(prefix)) return true;
    return false;
}

std::vector<std::string> kept(char** environment) {
    std::vector<std::string> result;
    for (char** entry = environment; entry && *entry; ++entry)
        if (keeps(*entry)) result.emplace_back(*entry);
    return result;
}

bool isRefusedOption(std::string_view argument) {
    if (!argument.starts_with('-')) return false;
    while (argument.starts_with('-')) argument.remove_prefix(1);
    argument = argument.substr(0, argument.find('='));
    // Each of these makes the toolkit load a plugin or open a port of the user's choosing.
    for (std::string_view option : {"platformpluginpath", "platform", "platformtheme", "plugin", "qmljsdebugger"})
        if (argument == option) return true;
    return false;
}

void restrictProcessEnvironment() {
    const std::vector<std::string> entries = kept(environ);
    ::clearenv();
    for (const std::string& entry : entries) {
        const auto equals = entry.find('=');
        ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
    ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
}

}  // namespace sorvel::SetIdEnvironment
