#include "host/linux/accessibility_bus.h"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <cstdlib>

namespace linux_host {

namespace {

// A session bus that takes longer than this to answer is not worth the
// window's time: the question is asked while the window waits.
constexpr int kReplyTimeoutMs = 1000;

#define LAUNCHER_DBUS_FUNCTIONS(X)                                                            \
    X(dbus_error_init) X(dbus_error_free) X(dbus_connection_open_private) X(dbus_bus_register) \
    X(dbus_connection_close) X(dbus_connection_unref) X(dbus_message_new_method_call)         \
    X(dbus_message_append_args) X(dbus_message_set_auto_start)                                \
    X(dbus_connection_send_with_reply_and_block) X(dbus_message_unref) X(dbus_message_iter_init) \
    X(dbus_message_iter_get_arg_type) X(dbus_message_iter_recurse) X(dbus_message_iter_get_basic)

struct Dbus_Library {
#define LAUNCHER_DECLARE(name) decltype(&::name) name = nullptr;
    LAUNCHER_DBUS_FUNCTIONS(LAUNCHER_DECLARE)
#undef LAUNCHER_DECLARE

    bool load() {
        // The bridge links libdbus too, so loading it here costs nothing more
        // when the answer is yes.
        void* library = ::dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) return false;
        bool complete = true;
#define LAUNCHER_RESOLVE(name)                                                \
        name = reinterpret_cast<decltype(name)>(::dlsym(library, #name));   \
        complete = complete && name != nullptr;
        LAUNCHER_DBUS_FUNCTIONS(LAUNCHER_RESOLVE)
#undef LAUNCHER_RESOLVE
        return complete;
    }
};

class Session_Bus {
public:
    Session_Bus(Dbus_Library& dbus, const char* address) : dbus_(dbus) {
        DBusError error;
        dbus_.dbus_error_init(&error);
        // Private: libdbus's shared session connection would outlive this
        // question and be what SDL or the bridge find later.
        connection_ = dbus_.dbus_connection_open_private(address, &error);
        if (connection_ != nullptr && !dbus_.dbus_bus_register(connection_, &error)) Close();
        dbus_.dbus_error_free(&error);
    }
    ~Session_Bus() { Close(); }
    Session_Bus(const Session_Bus&) = delete;
    Session_Bus& operator=(const Session_Bus&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // Calls a method of the accessibility service with no arguments or two
    // strings, and reads the reply's first argument (unwrapped from a
    // variant) when it has `type`. Never activates the service.
    template <typename Read>
    bool Call(const char* interface, const char* method, const char* first, const char* second,
              int type, Read read) {
        DBusMessage* message =
            dbus_.dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", interface, method);
        if (message == nullptr) return false;
        dbus_.dbus_message_set_auto_start(message, FALSE);
        if (first != nullptr)
            dbus_.dbus_message_append_args(message, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING,
                                           &second, DBUS_TYPE_INVALID);
        DBusError error;
        dbus_.dbus_error_init(&error);
        DBusMessage* reply =
            dbus_.dbus_connection_send_with_reply_and_block(connection_, message, kReplyTimeoutMs, &error);
        dbus_.dbus_message_unref(message);
        dbus_.dbus_error_free(&error);
        if (reply == nullptr) return false;
        bool found = false;
        DBusMessageIter iter;
        if (dbus_.dbus_message_iter_init(reply, &iter)) {
            DBusMessageIter inner;
            if (dbus_.dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
                dbus_.dbus_message_iter_recurse(&iter, &inner);
                iter = inner;
            }
            if (dbus_.dbus_message_iter_get_arg_type(&iter) == type) {
                read(iter);  // the reply owns what it reads
                found = true;
            }
        }
        dbus_.dbus_message_unref(reply);
        return found;
    }

    bool Status(const char* property) {
        dbus_bool_t on = FALSE;
        Call(DBUS_INTERFACE_PROPERTIES, "Get", "org.a11y.Status", property, DBUS_TYPE_BOOLEAN,
             [&](DBusMessageIter& iter) { dbus_.dbus_message_iter_get_basic(&iter, &on); });
        return on != FALSE;
    }

    std::string Address() {
        std::string address;
        Call("org.a11y.Bus", "GetAddress", nullptr, nullptr, DBUS_TYPE_STRING, [&](DBusMessageIter& iter) {
            const char* text = nullptr;
            dbus_.dbus_message_iter_get_basic(&iter, &text);
            if (text != nullptr) address = text;
        });
        return address;
    }

private:
    void Close() {
        if (connection_ == nullptr) return;
        dbus_.dbus_connection_close(connection_);
        dbus_.dbus_connection_unref(connection_);
        connection_ = nullptr;
    }

    Dbus_Library& dbus_;
    DBusConnection* connection_ = nullptr;
};

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string Accessibility_Bus_Address() {
    const char* no_bridge = std::getenv("NO_AT_BRIDGE");
    if (no_bridge != nullptr && std::atoi(no_bridge) == 1) return {};
    const bool named = Set("AT_SPI_BUS_ADDRESS");
    // Without an address libdbus would launch a session bus of its own.
    if (!named && !Set("DBUS_SESSION_BUS_ADDRESS")) return {};
    Dbus_Library dbus;
    if (!dbus.load()) return {};
    std::string address;
    if (named) {
        address = std::getenv("AT_SPI_BUS_ADDRESS");
    } else {
        Session_Bus session(dbus, std::getenv("DBUS_SESSION_BUS_ADDRESS"));
        if (!session.connected()) return {};
        if (!session.Status("IsEnabled") && !session.Status("ScreenReaderEnabled")) return {};
        address = session.Address();
    }
    // The bridge complains on standard error about a bus it cannot join.
    if (address.empty() || !Session_Bus(dbus, address.c_str()).connected()) return {};
    return address;
}

}  // namespace linux_host
