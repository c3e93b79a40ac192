#include "host/linux/atk_bridge.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine/engine.h"
#include "host/linux/accessibility_bus.h"
#include "host/linux/atk_library.h"
#include "host/linux/display_connection.h"
#include "host/linux/key_symbols.h"
#include "host/linux/process_hygiene.h"

namespace linux_host {

namespace {

// The poster stands for no control; its key among the children.
constexpr std::size_t kPosterKey = SIZE_MAX;

// Without a descriptor for the display (a driver other than X11), GLib
// wakes this often to let SDL look for input.
constexpr guint kDisplayPollMs = 10;

// The window appears to assistive technology once the bridge listens, and
// after this long at the latest.
constexpr guint kShowAtTheLatestMs = 1000;

enum class Kind : int { Application, Frame, Child };

// The registered types: the application, the window's frame (an AtkWindow),
// a control (with an action), the poster (an AtkImage).
constexpr const char* kApplicationType = "LauncherApplicationAccessible";
constexpr const char* kFrameType = "LauncherFrameAccessible";
constexpr const char* kControlType = "LauncherAccessible";
constexpr const char* kImageType = "LauncherImageAccessible";
enum class Interfaces { None, Window, Control, Image };

// The instance of every accessible type. GObject allocates and zeroes it;
// it holds nothing that needs constructing.
struct Node {
    AtkObject parent;
    Kind kind;
    std::size_t key;  // a child's control index, or kPosterKey
};

Node* As_Node(gpointer object) { return static_cast<Node*>(object); }
AtkObject* As_Object(gpointer object) { return static_cast<AtkObject*>(object); }

std::size_t Key_Of(const host::AccessibleNode& node) { return node.control ? *node.control : kPosterKey; }

AtkRole Role_Of(host::AccessibleRole role) {
    switch (role) {
        case host::AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
        case host::AccessibleRole::Link: return ATK_ROLE_LINK;
        case host::AccessibleRole::CheckBox: return ATK_ROLE_CHECK_BOX;
        case host::AccessibleRole::Graphic: return ATK_ROLE_IMAGE;
        default: return ATK_ROLE_UNKNOWN;
    }
}

class Tree;
// ATK's callbacks carry no context of ours; there is one root per process.
Tree* g_tree = nullptr;

class Tree final : public Atk_Bridge {
public:
    Tree(host::Engine& engine, SDL_Window* window)
        : engine_(engine), window_(window) {}
    ~Tree() override;

    bool Join();
    void Wait_For_Input() override { atk.g_main_context_iteration(nullptr, TRUE); }
    void Announce(host::Backend::AccessibleEvent event, std::size_t control) override;
    void Window_Focus(bool has_focus) override;
    bool Key(const SDL_KeyboardEvent& key) override;

    // --- For ATK's callbacks.
    Atk_Library atk;
    AtkObject* root() const { return application_; }
    gint Child_Count(const Node& node) const;
    AtkObject* Child_At(const Node& node, gint index);
    gint Index_In_Parent(const Node& node) const;
    AtkStateSet* States(const Node& node);
    void Extents(const Node& node, gint& x, gint& y, gint& width, gint& height, AtkCoordType coords);
    bool Grab_Focus(const Node& node);
    const char* Action_Name(const Node& node, gint action);
    bool Schedule_Action(const Node& node, gint action);
    void Run_Action(std::size_t key);
    guint Add_Listener(GSignalEmissionHook listener, const gchar* event_type);
    void Remove_Listener(guint id);
    guint Add_Key_Listener(AtkKeySnoopFunc listener, gpointer data);
    void Remove_Key_Listener(guint id);
    const char* Image_Description(const Node& node);
    // The window appears to assistive technology: "create", then
    // "activate" when it has the focus. Once only.
    void Show_Window();

private:
    GType Register_Type(const char* name, Interfaces interfaces);
    void Announce_Focused();
    // Activates or deactivates the frame as the window's focus says.
    void Follow_Focus();
    void Override_Util();
    AtkObject* New_Object(GType type, Kind kind, std::size_t key, AtkObject* parent, const char* name, AtkRole role);
    AtkObject* Child(const host::AccessibleNode& node);
    // The engine's node for a child, and its place among the frame's children.
    std::optional<host::AccessibleNode> Find(std::size_t key, gint* index = nullptr) const;

    host::Engine& engine_;
    SDL_Window* window_;
    AtkObject* application_ = nullptr;
    AtkObject* frame_ = nullptr;
    std::map<std::size_t, AtkObject*> children_;  // by key, made when first asked for
    std::map<std::size_t, std::string> action_names_;
    std::optional<std::size_t> focused_;
    struct Hook {
        guint signal;
        gulong hook;
    };
    std::map<guint, Hook> hooks_;
    guint next_hook_ = 1;
    struct Key_Listener {
        AtkKeySnoopFunc listener;
        gpointer data;
    };
    std::map<guint, Key_Listener> key_listeners_;
    guint next_key_listener_ = 1;
    bool has_focus_ = false;      // the window has the input focus
    bool active_ = false;         // the frame's ATK_STATE_ACTIVE, as last announced
    bool shown_ = false;          // "create" was sent
    bool show_scheduled_ = false;
    guint show_timeout_ = 0;
    std::string image_description_;
    guint display_watch_ = 0;
    bool bridge_up_ = false;
};

// --- ATK's callbacks -----------------------------------------------------------

gint Get_N_Children(AtkObject* object) { return g_tree ? g_tree->Child_Count(*As_Node(object)) : 0; }

AtkObject* Ref_Child(AtkObject* object, gint index) {
    if (g_tree == nullptr) return nullptr;
    AtkObject* child = g_tree->Child_At(*As_Node(object), index);
    return child != nullptr ? As_Object((g_tree->atk.g_object_ref)(child)) : nullptr;
}

gint Get_Index_In_Parent(AtkObject* object) {
    return g_tree ? g_tree->Index_In_Parent(*As_Node(object)) : -1;
}

AtkStateSet* Ref_State_Set(AtkObject* object) {
    return g_tree ? g_tree->States(*As_Node(object)) : nullptr;
}

void Get_Extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    gint ignored = 0;
    gint& rx = x ? *x : ignored;
    gint& ry = y ? *y : ignored;
    gint& rw = width ? *width : ignored;
    gint& rh = height ? *height : ignored;
    rx = ry = rw = rh = 0;
    if (g_tree) g_tree->Extents(*As_Node(component), rx, ry, rw, rh, coords);
}

gboolean Grab_Focus(AtkComponent* component) {
    return g_tree && g_tree->Grab_Focus(*As_Node(component)) ? TRUE : FALSE;
}

gint Get_N_Actions(AtkAction* action) {
    return g_tree && g_tree->Action_Name(*As_Node(action), 0) != nullptr ? 1 : 0;
}

const gchar* Get_Action_Name(AtkAction* action, gint index) {
    return g_tree ? g_tree->Action_Name(*As_Node(action), index) : nullptr;
}

gboolean Do_Action(AtkAction* action, gint index) {
    return g_tree && g_tree->Schedule_Action(*As_Node(action), index) ? TRUE : FALSE;
}

gboolean Run_Scheduled_Action(gpointer key) {
    if (g_tree) g_tree->Run_Action(static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(key)));
    return G_SOURCE_REMOVE;
}

gboolean Show_Window_When_Idle(gpointer) {
    if (g_tree) g_tree->Show_Window();
    return G_SOURCE_REMOVE;
}

gboolean Display_Has_Input(gint, GIOCondition, gpointer) { return G_SOURCE_CONTINUE; }
gboolean Display_Tick(gpointer) { return G_SOURCE_CONTINUE; }

AtkObject* Get_Root() { return g_tree ? g_tree->root() : nullptr; }
const gchar* Get_Toolkit_Name() { return "launcher"; }
const gchar* Get_Toolkit_Version() { return "1.0"; }

guint Add_Global_Event_Listener(GSignalEmissionHook listener, const gchar* event_type) {
    return g_tree ? g_tree->Add_Listener(listener, event_type) : 0;
}

void Remove_Global_Event_Listener(guint id) {
    if (g_tree) g_tree->Remove_Listener(id);
}

guint Add_Key_Event_Listener(AtkKeySnoopFunc listener, gpointer data) {
    return g_tree && listener != nullptr ? g_tree->Add_Key_Listener(listener, data) : 0;
}

void Remove_Key_Event_Listener(guint id) {
    if (g_tree) g_tree->Remove_Key_Listener(id);
}

const gchar* Get_Image_Description(AtkImage* image) {
    return g_tree ? g_tree->Image_Description(*As_Node(image)) : nullptr;
}

void Get_Image_Size(AtkImage* image, gint* width, gint* height) {
    gint x = 0, y = 0, w = -1, h = -1;
    if (g_tree) g_tree->Extents(*As_Node(image), x, y, w, h, ATK_XY_WINDOW);
    if (width) *width = w;
    if (height) *height = h;
}

void Get_Image_Position(AtkImage* image, gint* x, gint* y, AtkCoordType coords) {
    gint rx = 0, ry = 0, w = 0, h = 0;
    if (g_tree) g_tree->Extents(*As_Node(image), rx, ry, w, h, coords);
    if (x) *x = rx;
    if (y) *y = ry;
}

void Class_Init(gpointer klass, gpointer) {
    auto* object_class = static_cast<AtkObjectClass*>(klass);
    object_class->get_n_children = Get_N_Children;
    object_class->ref_child = Ref_Child;
    object_class->get_index_in_parent = Get_Index_In_Parent;
    object_class->ref_state_set = Ref_State_Set;
}

void Component_Init(gpointer iface, gpointer) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = Get_Extents;
    component->grab_focus = Grab_Focus;
}

void Action_Init(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->get_n_actions = Get_N_Actions;
    action->get_name = Get_Action_Name;
    action->do_action = Do_Action;
}

void Image_Init(gpointer iface, gpointer) {
    auto* image = static_cast<AtkImageIface*>(iface);
    image->get_image_description = Get_Image_Description;
    image->get_image_size = Get_Image_Size;
    image->get_image_position = Get_Image_Position;
}

// AtkWindow has no functions, only its signals (create, activate, ...).
void Window_Init(gpointer, gpointer) {}

// --- The tree ------------------------------------------------------------------

GType Tree::Register_Type(const char* name, Interfaces interfaces) {
    if (const GType known = atk.g_type_from_name(name)) return known;  // an earlier window's
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(sizeof(AtkObjectClass));
    info.class_init = Class_Init;
    info.instance_size = static_cast<guint16>(sizeof(Node));
    const GType type = atk.g_type_register_static(atk.atk_object_get_type(), name, &info, GTypeFlags{});
    const auto add = [&](GType interface, GInterfaceInitFunc init) {
        const GInterfaceInfo implementation{init, nullptr, nullptr};
        atk.g_type_add_interface_static(type, interface, &implementation);
    };
    if (interfaces != Interfaces::None) add(atk.atk_component_get_type(), Component_Init);
    if (interfaces == Interfaces::Window) add(atk.atk_window_get_type(), Window_Init);
    if (interfaces == Interfaces::Control) add(atk.atk_action_get_type(), Action_Init);
    if (interfaces == Interfaces::Image) add(atk.atk_image_get_type(), Image_Init);
    return type;
}

void Tree::Override_Util() {
    // ATK asks its AtkUtil class for the root and for event listeners; a
    // toolkit answers by filling the class's slots. The class stays
    // referenced for the process's life, as the slots must.
    auto* util = static_cast<AtkUtilClass*>(atk.g_type_class_ref(atk.atk_util_get_type()));
    util->get_root = Get_Root;
    util->get_toolkit_name = Get_Toolkit_Name;
    util->get_toolkit_version = Get_Toolkit_Version;
    util->add_global_event_listener = Add_Global_Event_Listener;
    util->remove_global_event_listener = Remove_Global_Event_Listener;
    // Keys go to these listeners before the window sees them (Key).
    util->add_key_event_listener = Add_Key_Event_Listener;
    util->remove_key_event_listener = Remove_Key_Event_Listener;
}

AtkObject* Tree::New_Object(GType type, Kind kind, std::size_t key, AtkObject* parent, const char* name,
                            AtkRole role) {
    AtkObject* object = As_Object(atk.g_object_new(type, nullptr));
    As_Node(object)->kind = kind;
    As_Node(object)->key = key;
    if (parent != nullptr) atk.atk_object_set_parent(object, parent);
    atk.atk_object_set_role(object, role);
    atk.atk_object_set_name(object, name);
    return object;
}

bool Tree::Join() {
    g_tree = this;
    Override_Util();
    const GType application_type = Register_Type(kApplicationType, Interfaces::None);
    const GType frame_type = Register_Type(kFrameType, Interfaces::Window);
    Register_Type(kControlType, Interfaces::Control);
    Register_Type(kImageType, Interfaces::Image);
    application_ = New_Object(application_type, Kind::Application, 0, nullptr, program_invocation_short_name,
                              ATK_ROLE_APPLICATION);
    frame_ = New_Object(frame_type, Kind::Frame, 0, application_, engine_.form().description().caption,
                        ATK_ROLE_FRAME);

    const int fd = Display_Connection_Fd(window_);
    display_watch_ = fd >= 0 ? atk.g_unix_fd_add(fd, G_IO_IN, Display_Has_Input, nullptr)
                             : atk.g_timeout_add(kDisplayPollMs, Display_Tick, nullptr);
    bridge_up_ = atk.atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    if (!bridge_up_) return false;
    // The window is already on the screen, but the bridge hooks its signals
    // only once the registry has answered it: the window appears then
    // (Add_Listener), or after a second with a bridge that never hooks
    // them. Focus changes reported before that are remembered.
    has_focus_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    show_timeout_ = atk.g_timeout_add(kShowAtTheLatestMs, Show_Window_When_Idle, nullptr);
    return true;
}

Tree::~Tree() {
    if (show_timeout_ != 0) atk.g_source_remove(show_timeout_);
    if (bridge_up_) atk.atk_bridge_adaptor_cleanup();
    if (display_watch_ != 0) atk.g_source_remove(display_watch_);
    for (auto& [key, child] : children_) atk.g_object_unref(child);
    if (frame_ != nullptr) atk.g_object_unref(frame_);
    if (application_ != nullptr) atk.g_object_unref(application_);
    g_tree = nullptr;
}

std::optional<host::AccessibleNode> Tree::Find(std::size_t key, gint* index) const {
    const std::vector<host::AccessibleNode> nodes = engine_.accessible_children();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (Key_Of(nodes[i]) != key) continue;
        if (index != nullptr) *index = static_cast<gint>(i);
        return nodes[i];
    }
    return std::nullopt;
}

AtkObject* Tree::Child(const host::AccessibleNode& node) {
    const std::size_t key = Key_Of(node);
    if (const auto known = children_.find(key); known != children_.end()) return known->second;
    const char* type = node.role == host::AccessibleRole::Graphic ? kImageType : kControlType;
    AtkObject* child = New_Object(atk.g_type_from_name(type), Kind::Child, key, frame_, node.name.c_str(),
                                  Role_Of(node.role));
    if (!node.description.empty()) atk.atk_object_set_description(child, node.description.c_str());
    children_.emplace(key, child);
    return child;
}

gint Tree::Child_Count(const Node& node) const {
    switch (node.kind) {
        case Kind::Application: return 1;
        case Kind::Frame: return static_cast<gint>(engine_.accessible_children().size());
        case Kind::Child: break;
    }
    return 0;
}

AtkObject* Tree::Child_At(const Node& node, gint index) {
    if (index < 0) return nullptr;
    if (node.kind == Kind::Application) return index == 0 ? frame_ : nullptr;
    if (node.kind != Kind::Frame) return nullptr;
    const std::vector<host::AccessibleNode> nodes = engine_.accessible_children();
    return static_cast<std::size_t>(index) < nodes.size() ? Child(nodes[static_cast<std::size_t>(index)])
                                                          : nullptr;
}

gint Tree::Index_In_Parent(const Node& node) const {
    switch (node.kind) {
        case Kind::Application: return -1;
        case Kind::Frame: return 0;
        case Kind::Child: break;
    }
    gint index = -1;
    Find(node.key, &index);
    return index;
}

AtkStateSet* Tree::States(const Node& node) {
    AtkStateSet* states = atk.atk_state_set_new();
    const auto add = [&](AtkStateType state) { atk.atk_state_set_add_state(states, state); };
    if (node.kind == Kind::Application) return states;
    if (node.kind == Kind::Frame) {
        for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
            add(state);
        if (active_) add(ATK_STATE_ACTIVE);
        return states;
    }
    const std::optional<host::AccessibleNode> child = Find(node.key);
    if (!child) {
        add(ATK_STATE_DEFUNCT);  // the control left the Tab order (hidden)
        return states;
    }
    for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
        add(state);
    if (child->focusable) add(ATK_STATE_FOCUSABLE);
    if (child->focused) add(ATK_STATE_FOCUSED);
    if (child->checkable) add(ATK_STATE_CHECKABLE);
    if (child->checked) add(ATK_STATE_CHECKED);
    if (child->mixed) add(ATK_STATE_INDETERMINATE);
    return states;
}

void Tree::Extents(const Node& node, gint& x, gint& y, gint& width, gint& height, AtkCoordType coords) {
    int window_x = 0;
    int window_y = 0;
    // SDL places the client area, which is what the engine's pixels count from.
    SDL_GetWindowPosition(window_, &window_x, &window_y);
    if (node.kind == Kind::Frame) {
        SDL_GetWindowSize(window_, &width, &height);
        if (coords != ATK_XY_WINDOW) {  // the application, its parent, has no place
            x = window_x;
            y = window_y;
        }
        return;
    }
    const std::optional<host::AccessibleNode> child = Find(node.key);
    if (!child) return;
    x = child->left;
    y = child->top;
    width = child->width;
    height = child->height;
    if (coords == ATK_XY_SCREEN) {
        x += window_x;
        y += window_y;
    }
}

bool Tree::Grab_Focus(const Node& node) {
    gint index = -1;
    return node.kind == Kind::Child && Find(node.key, &index) &&
           engine_.focus_child(static_cast<std::size_t>(index));
}

const char* Tree::Action_Name(const Node& node, gint action) {
    if (node.kind != Kind::Child || action != 0) return nullptr;
    const std::optional<host::AccessibleNode> child = Find(node.key);
    if (!child || child->default_action.empty()) return nullptr;
    // ATK keeps the pointer until the next ask; a box's action changes name
    // when it is ticked.
    std::string& name = action_names_[node.key];
    name = child->default_action;
    return name.c_str();
}

bool Tree::Schedule_Action(const Node& node, gint action) {
    if (Action_Name(node, action) == nullptr) return false;
    // Run after the reply has gone: an action may end the program, and the
    // screen reader should not wait on a call that never returns.
    atk.g_idle_add(Run_Scheduled_Action, reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(node.key)));
    return true;
}

void Tree::Run_Action(std::size_t key) {
    gint index = -1;
    // Wait_For_Input returns after this, and the engine presents the frame.
    if (Find(key, &index)) engine_.do_default_action(static_cast<std::size_t>(index));
}

guint Tree::Add_Listener(GSignalEmissionHook listener, const gchar* event_type) {
    // "Toolkit:Type:signal[:detail]": an emission hook on that type's signal.
    // The bridge first asks for "window:create" in an older form, which a
    // toolkit answers when it sends window events without AtkWindow; this one
    // refuses it, so the bridge listens to AtkWindow's signals instead.
    std::vector<std::string> parts;
    std::string_view rest = event_type != nullptr ? event_type : "";
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest.remove_prefix(colon + 1))
        parts.emplace_back(rest.substr(0, colon));
    parts.emplace_back(rest);
    if (parts.size() < 3) return 0;
    const GType type = atk.g_type_from_name(parts[1].c_str());
    if (type == 0) return 0;
    // Looking a signal up on a type nobody has used yet is an error to
    // GLib; such a type has nothing to emit anyway.
    const bool loaded = atk.g_type_fundamental(type) == G_TYPE_INTERFACE
                            ? atk.g_type_default_interface_peek(type) != nullptr
                            : atk.g_type_class_peek(type) != nullptr;
    if (!loaded) return 0;
    const guint signal = atk.g_signal_lookup(parts[2].c_str(), type);
    if (signal == 0) return 0;
    const gulong hook = atk.g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
    const guint id = next_hook_++;
    hooks_[id] = Hook{signal, hook};
    // The bridge hooks all its signals in one go: the window is announced
    // right after, once the activation is hooked too.
    if (type == atk.atk_window_get_type() && !show_scheduled_) {
        show_scheduled_ = true;
        atk.g_idle_add(Show_Window_When_Idle, nullptr);
    }
    return id;
}

void Tree::Remove_Listener(guint id) {
    const auto hook = hooks_.find(id);
    if (hook == hooks_.end()) return;
    atk.g_signal_remove_emission_hook(hook->second.signal, hook->second.hook);
    hooks_.erase(hook);
}

guint Tree::Add_Key_Listener(AtkKeySnoopFunc listener, gpointer data) {
    const guint id = next_key_listener_++;
    key_listeners_[id] = Key_Listener{listener, data};
    return id;
}

void Tree::Remove_Key_Listener(guint id) { key_listeners_.erase(id); }

unsigned Modifier_State(Uint16 mod) {
    unsigned state = 0;
    if (mod & KMOD_SHIFT) state |= kShiftBit;
    if (mod & KMOD_CAPS) state |= kLockBit;
    if (mod & KMOD_CTRL) state |= kControlBit;
    if (mod & KMOD_ALT) state |= kAltBit;
    if (mod & KMOD_NUM) state |= kNumLockBit;
    if (mod & KMOD_GUI) state |= kSuperBit;
    return state;
}

bool Tree::Key(const SDL_KeyboardEvent& key) {
    if (key_listeners_.empty()) return false;
    const unsigned state = Modifier_State(key.keysym.mod);
    X_Key x = X_Key_Of(key.keysym.scancode, key.keysym.sym, state);
    if (x.keysym == 0) return false;  // nothing a listener could bind
    AtkKeyEventStruct event{};
    event.type = key.type == SDL_KEYDOWN ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = state;
    event.keyval = x.keysym;
    // Only a printable key has text of its own; the others carry their name.
    event.length = x.printable ? static_cast<gint>(x.text.size()) : 0;
    event.string = x.text.data();
    event.keycode = x.keycode;
    event.timestamp = key.timestamp;
    // Every listener hears every key, as with a toolkit's own snooper; a
    // listener may remove itself while called.
    bool consumed = false;
    const std::map<guint, Key_Listener> listeners = key_listeners_;
    for (const auto& [id, listener] : listeners)
        if (key_listeners_.count(id) != 0 && listener.listener(&event, listener.data) != 0) consumed = true;
    return consumed;
}

const char* Tree::Image_Description(const Node& node) {
    const std::optional<host::AccessibleNode> child = node.kind == Kind::Child ? Find(node.key) : std::nullopt;
    if (!child) return nullptr;
    image_description_ = child->description;  // ATK keeps the pointer until the next ask
    return image_description_.c_str();
}

void Tree::Window_Focus(bool has_focus) {
    has_focus_ = has_focus;
    if (shown_) Follow_Focus();
}

void Tree::Show_Window() {
    if (shown_) return;
    shown_ = true;
    if (show_timeout_ != 0) atk.g_source_remove(show_timeout_);
    show_timeout_ = 0;
    atk.g_signal_emit_by_name(frame_, "create");
    Follow_Focus();
}

void Tree::Follow_Focus() {
    if (has_focus_ == active_) return;
    active_ = has_focus_;
    // A toolkit's order: the window's signal, then its state, then (on
    // activation) the control that has the keyboard focus inside it.
    atk.g_signal_emit_by_name(frame_, active_ ? "activate" : "deactivate");
    atk.atk_object_notify_state_change(frame_, ATK_STATE_ACTIVE, active_ ? TRUE : FALSE);
    if (active_) Announce_Focused();
}

void Tree::Announce_Focused() {
    for (const host::AccessibleNode& node : engine_.accessible_children()) {
        if (!node.focused || !node.control) continue;
        focused_ = *node.control;
        atk.atk_object_notify_state_change(Child(node), ATK_STATE_FOCUSED, TRUE);
        return;
    }
}

void Tree::Announce(host::Backend::AccessibleEvent event, std::size_t control) {
    const std::optional<host::AccessibleNode> node = Find(control);
    if (event == host::Backend::AccessibleEvent::Focus) {
        if (focused_ && *focused_ != control) {
            if (const auto before = children_.find(*focused_); before != children_.end())
                atk.atk_object_notify_state_change(before->second, ATK_STATE_FOCUSED, FALSE);
        }
        focused_ = control;
        if (!node) return;
        AtkObject* child = Child(*node);
        atk.atk_object_notify_state_change(child, ATK_STATE_FOCUSED, TRUE);
        return;
    }
    if (!node || !node->checkable) return;
    AtkObject* child = Child(*node);
    atk.atk_object_notify_state_change(child, ATK_STATE_CHECKED, node->checked ? TRUE : FALSE);
    atk.atk_object_notify_state_change(child, ATK_STATE_INDETERMINATE, node->mixed ? TRUE : FALSE);
}

}  // namespace

std::unique_ptr<Atk_Bridge> Atk_Bridge::Start(host::Engine& engine, SDL_Window* window) {
    if (g_tree != nullptr || window == nullptr) return nullptr;
    const std::string address = Accessibility_Bus_Address();
    if (address.empty()) return nullptr;
    auto tree = std::make_unique<Tree>(engine, window);
    std::string error;
    if (!tree->atk.load(error)) {
        // Someone listens and will not hear the window: worth the one line.
        engine.Report_Failure("cannot load the accessibility bridge: " + error);
        return nullptr;
    }
    // The bridge then joins the very bus whose status was read, without a
    // second look through the display or the session bus, and without the
    // user's entries the probe left out.
    Replace_Own_Variable("AT_SPI_BUS_ADDRESS", address.c_str());
    if (!tree->Join()) return nullptr;
    return tree;
}

}  // namespace linux_host
