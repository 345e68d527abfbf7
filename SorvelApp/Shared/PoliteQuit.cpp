/*
 * Finds a way to reach a process and sends it a quit or activation request. Quitting tries the
 * session bus first and falls back to the X display; activation uses X alone. Both lookups start
 * from the process id and search what the bus or the window manager lists, so nothing is cached
 * and each question costs fresh round trips. As those take time, the start time is checked before
 * the search and again before a message goes out. The closures handed to other code carry their
 * own copy of the object.
 */
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/Toolkit/SessionBus.h"

#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/MainThreadTimer.h"

#include <QtDBus/QDBusMessage>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvel {

namespace {

// A reply from another process must not hold the interface up for long.
constexpr int busTimeoutMs = 1000;
const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

// A process whose start time cannot be read counts as gone, so callers send nothing.
bool stillTheSame(std::int32_t processID, std::uint64_t startTime) {
    const auto started = RunningProcesses::startTime(processID);
    return started && *started == startTime;
}

// D-Bus ----------------------------------------------------------------------------------------------------------

std::optional<QVariant> busCall(const QDBusConnection& bus, const QString& service, const QString& path,
                                const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, busTimeoutMs);
    // An error, a timeout and a reply without values all come back as nullopt; otherwise only the
    // first value is kept.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().front();
}

// The object path a freedesktop application exports under its well-known name.
QString applicationPath(const QString& name) {
    // For example, "org.example.My-App" becomes "/org/example/My_App": dots separate the path's
    // elements, and a hyphen is not allowed in an object path.
    QString path = QLatin1Char('/') + name;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

// The well-known name owned by the process under which it exports org.freedesktop.Application, if any.
std::optional<QString> applicationName(const QDBusConnection& bus, std::int32_t processID) {
    if (!bus.isConnected()) return std::nullopt;
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    const auto names = busCall(bus, busService, busPath, busService, QStringLiteral("ListNames"), {});
    if (!names) return std::nullopt;
    for (const QString& name : names->toStringList()) {
        // Unique names such as ":1.42" belong to every connection and give no application path;
        // the bus itself is no app.
        if (name.startsWith(QLatin1Char(':')) || name == busService) continue;
        const auto owner =
            busCall(bus, busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"), {name});
        // A name can lose its owner after it was listed. That call then fails, and the search goes
        // on with the next name.
        if (!owner || owner->toUInt() != static_cast<std::uint32_t>(processID)) continue;
        const auto description =
            busCall(bus, name, applicationPath(name), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                    QStringLiteral("Introspect"), {});
        // Owning a name is not enough: the introspection XML must declare the interface at the
        // derived path. A process may own several names, so one without it does not end the
        // search.
        if (description && description->toString().contains(QLatin1String("<interface name=\"") + applicationInterface +
                                                            QLatin1Char('"')))
            return name;
    }
    return std::nullopt;
}

// X11 ------------------------------------------------------------------------------------------------------------

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XConnection = std::unique_ptr<xcb_connection_t, Disconnect>;

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The 0 for only_if_exists makes the server create an unknown atom, so getting one back does not
// show that a window manager supports it. NONE means that the reply failed.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    const XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

XReply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                          xcb_atom_t type) {
    // The length counts 32-bit units, so one read returns up to 4096 atoms, windows or numbers.
    return {xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr),
            &std::free};
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                     xcb_atom_t type) {
    const auto reply = property(connection, window, name, type);
    // A property that is not set has format 0 and ends here as an empty list, the same as a failed
    // reply.
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes give 3 values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::string hostName() {
    char name[256] = {};
    // One byte is held back so that the zeroed buffer stays terminated. On failure the empty name
    // matches no window in windowsOf.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// A window manager's request (close, activate) and the process's top-level windows on this host. No windows when
// no window manager that honours the request runs.
struct XWindows {
    XConnection connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    std::vector<xcb_window_t> windows;
};

// Every early return leaves the window list empty, which callers take as "cannot be asked". The
// connection travels with the result because send needs it, and it closes when the result is
// destroyed.
XWindows windowsOf(const std::string& display, std::int32_t processID, std::string_view request) {
    XWindows result;
    if (display.empty()) return result;
    result.connection.reset(xcb_connect(display.c_str(), nullptr));
    xcb_connection_t* connection = result.connection.get();
    // xcb_connect returns a connection object even when it fails, so the error must be asked for;
    // the object is still released by XConnection.
    if (xcb_connection_has_error(connection)) return result;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (screen.rem == 0) return result;
    result.root = screen.data->root;
    result.request = atom(connection, request);
    // The window manager lists on the root window the requests it honours. Without this check a
    // request could be sent that nobody acts on, and the caller would report success.
    const auto supported = cardinals(connection, result.root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (result.request == XCB_ATOM_NONE ||
        std::find(supported.begin(), supported.end(), result.request) == supported.end())
        return result;
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    const std::string host = hostName();
    for (const xcb_window_t window :
         cardinals(connection, result.root, atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        const auto pid = cardinals(connection, window, pidAtom, XCB_ATOM_CARDINAL);
        // A window without the property gives an empty list and is skipped, as is one that belongs
        // to another process.
        if (pid.size() != 1 || pid.front() != static_cast<std::uint32_t>(processID)) continue;
        // A process id names a process only on the machine that reported it.
        const auto machine = property(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
        if (!machine || machine->format != 8) continue;
        // The value is counted, not terminated, so it is built with its length. Some clients
        // include the closing zero; it is stripped so that "box\0" equals "box".
        std::string reported(static_cast<const char*>(xcb_get_property_value(machine.get())),
                             static_cast<std::size_t>(xcb_get_property_value_length(machine.get())));
        while (!reported.empty() && reported.back() == '\0') reported.pop_back();
        // An unknown host name must not match a window that reports an empty one.
        if (!host.empty() && reported == host) result.windows.push_back(window);
    }
    return result;
}

// Sends the request for each window with these values; "2" in a value stands for a request on behalf of the user,
// as a pager or task bar makes it.
void send(const XWindows& found, const std::vector<xcb_window_t>& windows, std::array<std::uint32_t, 2> values) {
    // Must be the connection that found the windows, since the request atom and the root belong to
    // its display.
    xcb_connection_t* connection = found.connection.get();
    for (const xcb_window_t window : windows) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = found.request;
        // The meaning of the two values depends on the request: closing takes time then source,
        // activation takes source then time.
        event.data.data32[0] = values[0];
        event.data.data32[1] = values[1];
        // Goes to the root window, not the app's: the substructure masks deliver it to the window
        // manager, which then acts on event.window.
        xcb_send_event(connection, 0, found.root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }
    // A round trip: the requests have reached the server before the connection closes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

constexpr std::string_view closeRequest = "_NET_CLOSE_WINDOW";
constexpr std::string_view activateRequest = "_NET_ACTIVE_WINDOW";

}  // namespace

PoliteQuit::PoliteQuit(std::string display, QDBusConnection bus) : display_(std::move(display)), bus_(std::move(bus)) {}

PoliteQuit PoliteQuit::system() {
    const char* display = std::getenv("DISPLAY");
    // An unset DISPLAY becomes the empty name, for which windowsOf does not try to connect.
    return PoliteQuit(display ? display : "", SessionBus::connection());
}

bool PoliteQuit::canAsk(std::int32_t processID, std::uint64_t startTime) const {
    if (!stillTheSame(processID, startTime)) return false;
    // The display is opened only when the bus offers no application. Both searches block the
    // calling thread.
    return applicationName(bus_, processID) || !windowsOf(display_, processID, closeRequest).windows.empty();
}

bool PoliteQuit::request(std::int32_t processID, std::uint64_t startTime) const {
    if (!stillTheSame(processID, startTime)) return false;
    // The quit action ends the whole app, also one that keeps running without windows.
    if (const auto name = applicationName(bus_, processID)) {
        // The bus search may have waited on several replies, time enough for the process to end
        // and its id to be reused.
        if (!stillTheSame(processID, startTime)) return false;
        QDBusMessage message = QDBusMessage::createMethodCall(*name, applicationPath(*name), applicationInterface,
                                                              QStringLiteral("ActivateAction"));
        // ActivateAction takes the action's name, a list of parameters and a map of platform data.
        // The last two are empty but must be passed with their types to fit its signature.
        message.setArguments(
            {QStringLiteral("quit"), QVariant::fromValue(QVariantList{}), QVariant::fromValue(QVariantMap{})});
        // Only queues the message and waits for no reply, so true means sent, not that the app
        // quits. If sending fails, the windows are tried instead.
        if (bus_.send(message)) return true;
    }
    const XWindows found = windowsOf(display_, processID, closeRequest);
    if (found.windows.empty() || !stillTheSame(processID, startTime)) return false;
    send(found, found.windows, {XCB_CURRENT_TIME, 2});
    return true;
}

bool PoliteQuit::activate(std::int32_t processID, std::uint64_t startTime) const {
    if (!stillTheSame(processID, startTime)) return false;
    const XWindows found = windowsOf(display_, processID, activateRequest);
    // The client list runs from the oldest mapped window to the newest, so back() below needs a
    // list that is not empty.
    if (found.windows.empty() || !stillTheSame(processID, startTime)) return false;
    // The window it mapped last, as a task bar would raise it.
    send(found, {found.windows.back()}, {2, XCB_CURRENT_TIME});
    return true;
}

CleanupRunningApp::Provider PoliteQuit::reachable(CleanupRunningApp::Provider provider) const {
    // Copies this object, so the returned provider may outlive it. An app's flag can only be
    // turned off here: one already false stays false and costs no search.
    return [quit = *this, provider = std::move(provider)] {
        std::vector<CleanupRunningApp> apps = provider();
        for (CleanupRunningApp& app : apps)
            app.canRequestQuit = app.canRequestQuit && quit.canAsk(app.processID, app.startTime);
        return apps;
    };
}

std::function<void(const CleanupRunningApp& app)> PoliteQuit::requester() const {
    // The result of request is dropped, so a caller of this function does not learn whether
    // anything was sent.
    return [quit = *this](const CleanupRunningApp& app) { quit.request(app.processID, app.startTime); };
}

AppUninstallPreparation::QuitChannel PoliteQuit::uninstallChannel(MainThreadTimer& timer) const {
    AppUninstallPreparation::QuitChannel channel = standardOwnerQuitChannel(timer);
    // The standard function is moved into the new closure before the member is replaced, so the
    // wrapper calls the old one and not itself.
    channel.running = [quit = *this, running = std::move(channel.running)](const FileURL& bundle) {
        // The provider is called at once, within this statement, so its references to running and
        // bundle are still valid.
        return quit.reachable([&] { return running(bundle); })();
    };
    channel.requestQuit = requester();
    return channel;
}

}  // namespace sorvel
