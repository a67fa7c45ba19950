#include "platform/status_notifier/status_notifier_item.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "foundation/contract/blocking_restriction.hpp"
#include "platform/status_notifier/status_notifier_menu_layout.hpp"

namespace platform {

namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewTitle"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/><arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
    <method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/></signal>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  </interface>
</node>)xml";

std::atomic<int> installedItemCount{0};

}  // namespace

struct StatusNotifierItem::State {
  explicit State(Configuration settings)
      : configuration(std::move(settings)), menu(std::exchange(configuration.menu, {})) {}
  ~State() {
    if (node) g_dbus_node_info_unref(node);
  }

  Configuration configuration;  // its menu is in `menu`
  StatusNotifierMenuLayout menu;
  GDBusConnection* connection = nullptr;  // referenced while installed
  GDBusNodeInfo* node = nullptr;
  unsigned itemRegistration = 0;
  unsigned menuRegistration = 0;
  std::string busName;
  std::uint32_t revision = 1;
  bool rightToLeft = false;

  void emitMenuSignal(const char* name, GVariant* parameters) const {
    g_dbus_connection_emit_signal(connection, nullptr, kMenuPath.data(), kMenuInterface, name, parameters, nullptr);
  }

  void replaceMenu(std::vector<StatusNotifierMenuEntry> entries) {
    const auto change = menu.replace(std::move(entries));
    if (change.propertiesUpdated) {
      if (connection) emitMenuSignal("ItemsPropertiesUpdated", change.propertiesUpdated);
      else g_variant_unref(g_variant_ref_sink(change.propertiesUpdated));
    }
    if (!change.changed) return;
    ++revision;
    if (connection) emitMenuSignal("LayoutUpdated", g_variant_new("(ui)", revision, 0));
  }

  void choose(gint32 id) const {
    const StatusNotifierMenuEntry* entry = menu.entry(id);
    // A copy: the action may replace the menu.
    if (entry && entry->enabled && entry->action) std::function<void()>(entry->action)();
  }

  // The host is about to show the menu of item `id` (0: the whole menu): the owner may replace it first.
  // True when it did, so that the host fetches the layout again.
  bool aboutToShow(gint32 id) {
    const auto before = revision;
    if (id == 0 && configuration.aboutToShow) configuration.aboutToShow();
    return revision != before;
  }

  void closed() const {
    if (configuration.menuClosed) std::function<void()>(configuration.menuClosed)();
  }
};

namespace {

using State = StatusNotifierItem::State;

void callItemMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                    GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<State*>(data);
  // Answer first: the owner's reaction may take the item off the bus. SecondaryActivate (a middle
  // click) and Scroll do nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  const auto& configuration = state->configuration;
  if (g_strcmp0(method, "Activate") == 0 && configuration.activate) std::function<void()>(configuration.activate)();
  if (g_strcmp0(method, "ContextMenu") == 0 && configuration.contextMenu) {
    std::function<void()>(configuration.contextMenu)();
  }
}

GVariant* itemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                       gpointer data) {
  const auto& configuration = static_cast<State*>(data)->configuration;
  if (g_strcmp0(name, "Category") == 0) return g_variant_new_string("ApplicationStatus");
  if (g_strcmp0(name, "Id") == 0) return g_variant_new_string(configuration.id.c_str());
  if (g_strcmp0(name, "Title") == 0) return g_variant_new_string(configuration.title.c_str());
  if (g_strcmp0(name, "Status") == 0) return g_variant_new_string("Active");
  if (g_strcmp0(name, "WindowId") == 0) return g_variant_new_int32(0);
  if (g_strcmp0(name, "IconName") == 0) return g_variant_new_string(configuration.iconName.c_str());
  if (g_strcmp0(name, "IconThemePath") == 0) return g_variant_new_string(configuration.iconThemePath.c_str());
  // Without a click action, hosts show the menu on a primary click too.
  if (g_strcmp0(name, "ItemIsMenu") == 0) return g_variant_new_boolean(!configuration.activate);
  if (g_strcmp0(name, "Menu") == 0) return g_variant_new_object_path(StatusNotifierItem::kMenuPath.data());
  if (g_strcmp0(name, "ToolTip") == 0) {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    return g_variant_new("(sa(iiay)ss)", "", &pixmaps, configuration.title.c_str(), "");
  }
  return nullptr;
}

std::vector<std::string> propertyNames(GVariant* names) {
  std::vector<std::string> picked;
  GVariantIter iter;
  g_variant_iter_init(&iter, names);
  const gchar* name = nullptr;
  while (g_variant_iter_loop(&iter, "&s", &name)) picked.emplace_back(name);
  return picked;
}

void returnNoSuchItem(GDBusMethodInvocation* invocation, gint32 id) {
  const std::string message = "the menu has no item " + std::to_string(id) + "; fetch its layout again";
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", message.c_str());
}

void callMenuMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<State*>(data);
  const auto& menu = state->menu;
  if (g_strcmp0(method, "GetLayout") == 0) {
    gint32 parent = 0;
    gint32 depth = -1;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    GVariant* layout = menu.layout(parent, depth, propertyNames(names));
    g_variant_unref(names);
    if (!layout) return returnNoSuchItem(invocation, parent);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", state->revision, layout));
  } else if (g_strcmp0(method, "GetGroupProperties") == 0) {
    GVariantIter* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ai@as)", &ids, &names);
    const auto picked = propertyNames(names);
    g_variant_unref(names);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    // Ids of items no longer shown are left out: the host has been told to fetch the layout again.
    while (g_variant_iter_loop(ids, "i", &id)) {
      if (GVariant* properties = menu.properties(id, picked)) g_variant_builder_add(&result, "(i@a{sv})", id, properties);
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
  } else if (g_strcmp0(method, "GetProperty") == 0) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    GVariant* properties = menu.properties(id, {});
    if (!properties) return returnNoSuchItem(invocation, id);
    GVariant* value = g_variant_lookup_value(properties, name, nullptr);
    g_variant_unref(g_variant_ref_sink(properties));
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@v)", g_variant_new_variant(value)));
    g_variant_unref(value);
  } else if (g_strcmp0(method, "Event") == 0) {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    // Answer first: the action may take the item off the bus.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_strcmp0(event, "clicked") == 0) state->choose(id);
    if (g_strcmp0(event, "closed") == 0 && id == 0) state->closed();
  } else if (g_strcmp0(method, "EventGroup") == 0) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<gint32> chosen;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      if (id != 0 && !menu.entry(id)) g_variant_builder_add(&errors, "i", id);
      else if (g_strcmp0(event, "clicked") == 0) chosen.push_back(id);
      else if (g_strcmp0(event, "closed") == 0 && id == 0) chosen.push_back(0);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    // An action may replace the menu: the ids stay with their entries, so the later ones still mean theirs.
    for (gint32 entry : chosen) {
      if (entry == 0) state->closed();
      else state->choose(entry);
    }
  } else if (g_strcmp0(method, "AboutToShow") == 0) {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", state->aboutToShow(id)));
  } else if (g_strcmp0(method, "AboutToShowGroup") == 0) {
    // Some hosts open every menu through the group form only: each id is answered as AboutToShow answers it.
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai)", &ids);
    GVariantBuilder updates;
    GVariantBuilder errors;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    while (g_variant_iter_loop(ids, "i", &id)) {
      if (id != 0 && !menu.entry(id)) g_variant_builder_add(&errors, "i", id);
      else if (state->aboutToShow(id)) g_variant_builder_add(&updates, "i", id);
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

GVariant* menuProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                       gpointer data) {
  if (g_strcmp0(name, "Version") == 0) return g_variant_new_uint32(3);
  if (g_strcmp0(name, "TextDirection") == 0) {
    return g_variant_new_string(static_cast<State*>(data)->rightToLeft ? "rtl" : "ltr");
  }
  if (g_strcmp0(name, "Status") == 0) return g_variant_new_string("normal");
  if (g_strcmp0(name, "IconThemePath") == 0) return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

const GDBusInterfaceVTable kItemTable = {callItemMethod, itemProperty, nullptr, {}};
const GDBusInterfaceVTable kMenuTable = {callMenuMethod, menuProperty, nullptr, {}};

// A synchronous bus call; its error text on failure.
std::expected<GVariant*, std::string> callSync(GDBusConnection* connection, const char* destination, const char* path,
                                               const char* interface, const char* method, GVariant* parameters,
                                               const GVariantType* replyType, int timeoutMilliseconds) {
  foundation::assertBlockingAllowed("a session bus call", method);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, destination, path, interface, method, parameters, replyType,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMilliseconds, nullptr, &error);
  if (!reply) {
    std::string reason = error ? error->message : "no answer";
    g_clear_error(&error);
    return std::unexpected(std::move(reason));
  }
  return reply;
}

}  // namespace

std::string StatusNotifierItemFailure::describe() const {
  switch (kind) {
    case Kind::exportFailed: return "the status item could not be put on the session bus: " + reason;
    case Kind::nameUnavailable: return "the status item's bus name could not be owned: " + reason;
    case Kind::watcherUnavailable:
      return "no status notifier watcher answered (the desktop shows no status items): " + reason;
  }
  return reason;
}

StatusNotifierItem::StatusNotifierItem(Configuration configuration)
    : state_(std::make_unique<State>(std::move(configuration))) {}

void StatusNotifierItem::setMenu(std::vector<StatusNotifierMenuEntry> menu) { state_->replaceMenu(std::move(menu)); }

StatusNotifierItem::~StatusNotifierItem() { remove(); }

bool StatusNotifierItem::isInstalled() const { return state_->connection != nullptr; }

std::expected<void, StatusNotifierItemFailure> StatusNotifierItem::install(GDBusConnection* connection,
                                                                           int timeoutMilliseconds) {
  if (isInstalled()) return {};
  using Kind = StatusNotifierItemFailure::Kind;
  GError* error = nullptr;
  if (!state_->node) state_->node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (!state_->node) {
    StatusNotifierItemFailure failure{Kind::exportFailed, error ? error->message : "invalid interface description"};
    g_clear_error(&error);
    return std::unexpected(failure);
  }
  state_->connection = G_DBUS_CONNECTION(g_object_ref(connection));
  state_->itemRegistration = g_dbus_connection_register_object(
      connection, kItemPath.data(), g_dbus_node_info_lookup_interface(state_->node, kItemInterface), &kItemTable,
      state_.get(), nullptr, &error);
  if (state_->itemRegistration != 0) {
    state_->menuRegistration = g_dbus_connection_register_object(
        connection, kMenuPath.data(), g_dbus_node_info_lookup_interface(state_->node, kMenuInterface), &kMenuTable,
        state_.get(), nullptr, &error);
  }
  if (state_->menuRegistration == 0) {
    StatusNotifierItemFailure failure{Kind::exportFailed, error ? error->message : "not registered"};
    g_clear_error(&error);
    remove();
    return std::unexpected(failure);
  }

  state_->busName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
                    std::to_string(++installedItemCount);
  auto owned = callSync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "RequestName", g_variant_new("(su)", state_->busName.c_str(), 4u /* do not queue */),
                        G_VARIANT_TYPE("(u)"), timeoutMilliseconds);
  guint32 ownership = 0;
  if (owned) {
    g_variant_get(*owned, "(u)", &ownership);
    g_variant_unref(*owned);
  }
  if (ownership != 1 /* primary owner */) {
    StatusNotifierItemFailure failure{Kind::nameUnavailable, owned ? "the name is taken" : owned.error()};
    state_->busName.clear();
    remove();
    return std::unexpected(failure);
  }

  auto registered = callSync(connection, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                             g_variant_new("(s)", state_->busName.c_str()), nullptr, timeoutMilliseconds);
  if (!registered) {
    StatusNotifierItemFailure failure{Kind::watcherUnavailable, registered.error()};
    remove();
    return std::unexpected(failure);
  }
  g_variant_unref(*registered);
  return {};
}

void StatusNotifierItem::setIconName(std::string iconName) {
  if (state_->configuration.iconName == iconName) return;
  state_->configuration.iconName = std::move(iconName);
  if (isInstalled()) {
    g_dbus_connection_emit_signal(state_->connection, nullptr, kItemPath.data(), kItemInterface, "NewIcon", nullptr,
                                  nullptr);
  }
}

void StatusNotifierItem::setRightToLeft(bool rightToLeft) {
  if (state_->rightToLeft == rightToLeft) return;
  state_->rightToLeft = rightToLeft;
  if (!isInstalled()) return;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "TextDirection", g_variant_new_string(rightToLeft ? "rtl" : "ltr"));
  g_dbus_connection_emit_signal(state_->connection, nullptr, kMenuPath.data(), "org.freedesktop.DBus.Properties",
                                "PropertiesChanged",
                                g_variant_new("(sa{sv}as)", kMenuInterface, &changed, nullptr), nullptr);
}

void StatusNotifierItem::remove() {
  if (!state_->connection) return;
  if (state_->itemRegistration) g_dbus_connection_unregister_object(state_->connection, state_->itemRegistration);
  if (state_->menuRegistration) g_dbus_connection_unregister_object(state_->connection, state_->menuRegistration);
  state_->itemRegistration = 0;
  state_->menuRegistration = 0;
  if (!state_->busName.empty()) {
    g_dbus_connection_call(state_->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ReleaseName", g_variant_new("(s)", state_->busName.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    state_->busName.clear();
  }
  g_object_unref(state_->connection);
  state_->connection = nullptr;
}

}  // namespace platform
