// The session's accessibility service as a hostile desktop could offer it:
// it owns org.a11y.Bus on the session bus, says accessibility is on, and
// hands out whatever address it was given.
//
//   fake_a11y_bus ADDRESS
//
// Joins the bus named by DBUS_SESSION_BUS_ADDRESS, prints "ready" once the
// name is its own, and serves until killed.
#include <dbus/dbus.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_a11y_bus ADDRESS\n");
        return 2;
    }
    const char* address = argv[1];
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (bus == nullptr || dbus_bus_request_name(bus, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "fake_a11y_bus: %s\n", error.message != nullptr ? error.message : "no name");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (dbus_connection_read_write(bus, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
                dbus_message_unref(message);
                continue;
            }
            DBusMessage* reply = nullptr;
            if (dbus_message_is_method_call(message, "org.a11y.Bus", "GetAddress")) {
                reply = dbus_message_new_method_return(message);
                dbus_message_append_args(reply, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID);
            } else if (dbus_message_is_method_call(message, DBUS_INTERFACE_PROPERTIES, "Get")) {
                // IsEnabled, ScreenReaderEnabled: on.
                reply = dbus_message_new_method_return(message);
                DBusMessageIter iter;
                DBusMessageIter variant;
                const dbus_bool_t on = TRUE;
                dbus_message_iter_init_append(reply, &iter);
                dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                                 &variant);
                dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
                dbus_message_iter_close_container(&iter, &variant);
            } else {
                reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not here");
            }
            dbus_connection_send(bus, reply, nullptr);
            dbus_connection_flush(bus);
            dbus_message_unref(reply);
            dbus_message_unref(message);
        }
    }
    return 0;
}
