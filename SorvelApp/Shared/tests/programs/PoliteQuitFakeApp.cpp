// A running app for the polite quit tests. "x11": one top-level window that closes (and the program ends) on the
// window manager's delete request; "x11 stays": one that stays open, as an app waiting on its user would. "dbus NAME": exports org.freedesktop.Application under NAME and ends on its
// "quit" action. Prints "ready" once it can be asked.
#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Interns a name through a blocking round trip to the X server. The 0 asks the server to create
// the atom when it does not exist yet, so XCB_ATOM_NONE comes back only when the request itself
// failed. The caller owns an xcb reply, hence the free, which also accepts the null of a failed
// request.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// Returns 0 after a delete request it obeys, 2 when there is no usable display and 3 when the
// connection ends first. With `closes` false a delete request is read and dropped, so only the
// loss of the connection ends the loop.
int runWindow(bool closes) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect hands back an object even on failure, so the error state has to be tested, not
    // the pointer.
    if (xcb_connection_has_error(connection)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t white = screen->white_pixel;
    // No event mask is set: a client message sent with an empty mask reaches the client that
    // created the window without being selected.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &white);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    // Zero-filled and filled to at most 255 bytes, so strlen finds an end even if the host name is
    // cut short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(host)), host);
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    // Set before the window is mapped, so that a window manager finds the protocol as soon as it
    // manages the window. Without this entry it would have no delete message to send.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "WM_PROTOCOLS"), XCB_ATOM_ATOM, 32,
                        1, &deleteWindow);
    xcb_map_window(connection, window);
    // xcb buffers requests; they must be on their way before "ready" tells the reader that the
    // window can be asked.
    xcb_flush(connection);
    std::puts("ready");
    // Into a pipe stdout is fully buffered, and the line would stay in the process while the loop
    // below waits.
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks an event made by another client's send request: 33 (client message)
        // arrives as 161, and 161 & 0x7f is 33 again. Must be worked out before the event is
        // freed.
        const bool asked = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                           reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == deleteWindow;
        std::free(event);
        if (asked && closes) {
            xcb_disconnect(connection);
            return 0;
        }
    }
    return 3;
}

class Application : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Application\"><method name=\"ActivateAction\">"
            "<arg type=\"s\" name=\"action_name\" direction=\"in\"/><arg type=\"av\" name=\"parameter\" "
            "direction=\"in\"/><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False leaves the call unhandled for Qt to answer. The signature test also guarantees
        // that the first argument read below exists and is a string.
        if (message.interface() != QLatin1String("org.freedesktop.Application") ||
            message.member() != QLatin1String("ActivateAction") || message.signature() != QLatin1String("sava{sv}"))
            return false;
        // The reply goes out before the exit is requested, so the caller gets its answer from a
        // program that is about to end. Other action names are answered too and have no further
        // effect.
        connection.send(message.createReply());
        if (message.arguments().front().toString() == QLatin1String("quit")) QCoreApplication::exit(0);
        return true;
    }
};

// Derives the object path from the bus name: "org.example.App" becomes "/org/example/App".
int runBus(int argc, char** argv, const QString& name) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Application object;
    QString path = QLatin1Char('/') + name;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    // The object comes first, so whoever sees the name appear on the bus already finds the object
    // behind it.
    if (!bus.registerVirtualObject(path, &object) || !bus.registerService(name)) return 2;
    std::puts("ready");
    std::fflush(stdout);
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "x11") == 0) return runWindow(true);
    if (argc == 3 && std::strcmp(argv[1], "x11") == 0 && std::strcmp(argv[2], "stays") == 0) return runWindow(false);
    if (argc == 3 && std::strcmp(argv[1], "dbus") == 0) return runBus(argc, argv, QString::fromUtf8(argv[2]));
    std::fputs("usage: polite_quit_fake_app x11 [stays] | dbus NAME\n", stderr);
    return 64;
}
