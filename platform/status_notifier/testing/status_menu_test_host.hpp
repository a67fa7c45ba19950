#pragma once
// A panel's host of a status item's menu for tests, on a thread and connection of its own: it opens the
// menu over and over as panels do (AboutToShow, the whole layout, the items' properties, then each
// submenu's own layout), keeps what it shows per item id, applies the item property signals to what it
// keeps, clicks an entry on each opening, and notes every way in which what it was given disagrees
// with itself: an item without its label or type, an id that names another item than the layout said
// without ItemsPropertiesUpdated saying so, a layout that changed without a new revision, a revision
// that went back or was never announced.
//
// The bus delivers the menu's signals and answers in the order the menu sent them; a filter on the
// connection sees them in that order, so it knows what had been announced before each answer.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"

namespace platform::testing {

class StatusMenuTestHost {
 public:
  struct Report {
    int openings = 0;
    std::vector<std::string> faults;   // the first ones, in the order they were found
    std::size_t faultCount = 0;
    std::vector<std::string> clicked;  // the labels of the entries clicked, in order
    std::size_t layoutUpdates = 0;     // LayoutUpdated signals received
    std::set<std::uint32_t> revisions; // the revisions the layouts were given at
  };

  // Opens the menu of item `itemName` until finish(); clicks one entry whose label `clickable` accepts on
  // each opening (none: clicks nothing).
  StatusMenuTestHost(const PrivateSessionBus& bus, std::string itemName,
                     std::function<bool(std::string_view)> clickable = {})
      : itemName_(std::move(itemName)), clickable_(std::move(clickable)), connection_(bus.connect()) {
    thread_ = std::thread([this] { run(); });
  }
  ~StatusMenuTestHost() { stop(); g_object_unref(connection_); }
  StatusMenuTestHost(const StatusMenuTestHost&) = delete;
  StatusMenuTestHost& operator=(const StatusMenuTestHost&) = delete;

  int openings() const { return openings_.load(); }

  // Ends after the opening under way, while `serveUntil` runs the menu's owner until the condition it
  // is given holds (false: it gave up); what the host found.
  Report finish(const std::function<bool(const std::function<bool()>&)>& serveUntil) {
    stopping_ = true;
    if (!serveUntil([this] { return finished_.load(); })) fault("the host's last opening did not end");
    return stop();
  }

 private:
  Report stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    report_.openings = openings_.load();
    return report_;
  }

  using Properties = std::map<std::string, std::string>;  // name: printed value
  struct Item {
    Properties properties;
    std::vector<int> children;
  };
  struct Layout {
    std::uint32_t revision = 0;
    std::map<int, Item> items;  // by id, the root included
    std::string printed;
    int root = 0;
  };
  // What had arrived when an answer did.
  struct Arrived {
    std::uint32_t announced = 0;  // the last revision LayoutUpdated announced
    std::uint64_t sequence = 0;   // of the answer among the messages received
  };

  static Properties propertiesOf(GVariant* dictionary) {
    Properties properties;
    GVariantIter iter;
    g_variant_iter_init(&iter, dictionary);
    const gchar* name = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_loop(&iter, "{&sv}", &name, &value)) {
      gchar* printed = g_variant_print(value, FALSE);
      properties[name] = printed;
      g_free(printed);
    }
    return properties;
  }

  static void collect(GVariant* node, std::map<int, Item>& items) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(node, "(i@a{sv}@av)", &id, &properties, &children);
    Item item{propertiesOf(properties), {}};
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    GVariant* child = nullptr;
    while (g_variant_iter_loop(&iter, "v", &child)) {
      gint32 childID = 0;
      g_variant_get_child(child, 0, "i", &childID);
      item.children.push_back(childID);
      collect(child, items);
    }
    items[id] = std::move(item);
    g_variant_unref(properties);
    g_variant_unref(children);
  }

  static std::string label(const Properties& properties) {
    const auto found = properties.find("label");
    return found == properties.end() ? "(no label)" : found->second;
  }
  static bool hasLabel(const Properties& properties) {
    const auto found = properties.find("label");
    return found != properties.end() && found->second != "''";
  }
  static bool isSeparator(const Properties& properties) {
    const auto type = properties.find("type");
    return type != properties.end() && type->second == "'separator'";
  }

  // A call on the menu, and what had arrived with its answer.
  std::pair<GVariant*, Arrived> call(const char* method, GVariant* parameters) {
    GDBusMessage* message =
        g_dbus_message_new_method_call(itemName_.c_str(), "/MenuBar", "com.canonical.dbusmenu", method);
    g_dbus_message_set_body(message, parameters);
    GError* error = nullptr;
    guint32 serial = 0;
    GDBusMessage* reply = g_dbus_connection_send_message_with_reply_sync(
        connection_, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, 5'000, &serial, nullptr, &error);
    g_object_unref(message);
    if (!reply) {
      std::string reason = error ? error->message : "no answer";
      g_clear_error(&error);
      throw std::runtime_error(std::string(method) + ": " + reason);
    }
    Arrived arrived;
    {
      std::lock_guard lock(mutex_);
      arrived = filterShared_.arrivedAtAnswer[serial];
      filterShared_.arrivedAtAnswer.erase(serial);
    }
    if (g_dbus_message_to_gerror(reply, &error)) {
      std::string reason = error->message;
      g_clear_error(&error);
      g_object_unref(reply);
      throw std::runtime_error(std::string(method) + " failed: " + reason);
    }
    GVariant* body = g_dbus_message_get_body(reply);
    if (body) g_variant_ref(body);
    g_object_unref(reply);
    return {body, arrived};
  }

  // Whether ItemsPropertiesUpdated named item `id` after the message `after` and up to `until`.
  bool updatedBetween(int id, std::uint64_t after, std::uint64_t until) {
    std::lock_guard lock(mutex_);
    const auto found = filterShared_.updatesOf.find(id);
    if (found == filterShared_.updatesOf.end()) return false;
    const auto next = found->second.upper_bound(after);
    return next != found->second.end() && *next <= until;
  }

  std::pair<Layout, Arrived> layoutOf(int parent) {
    auto [answer, arrived] = call("GetLayout", g_variant_new("(ii@as)", parent, -1, g_variant_new_strv(nullptr, 0)));
    Layout layout;
    GVariant* root = nullptr;
    g_variant_get(answer, "(u@(ia{sv}av))", &layout.revision, &root);
    gchar* printed = g_variant_print(root, FALSE);
    layout.printed = printed;
    g_free(printed);
    g_variant_get_child(root, 0, "i", &layout.root);
    collect(root, layout.items);
    g_variant_unref(root);
    g_variant_unref(answer);
    return {std::move(layout), arrived};
  }

  static std::string atRevision(const Layout& layout) {
    return " (revision " + std::to_string(layout.revision) + ")";
  }

  // With the lock held.
  void note(std::string text) {
    ++report_.faultCount;
    if (report_.faults.size() < 12) report_.faults.push_back(std::move(text));
  }
  void fault(std::string text) {
    std::lock_guard lock(mutex_);
    note(std::move(text));
  }

  // One opening of the whole menu, as a panel opens it.
  void open() {
    g_variant_unref(call("AboutToShow", g_variant_new("(i)", 0)).first);
    auto [layout, arrived] = layoutOf(0);
    checkLayout(layout, arrived);
    checkGroupProperties(layout, arrived);
    checkSubmenus(layout, arrived);
    click(layout);
  }

  // The layout against the revisions announced and against what this host shows of the items it kept.
  void checkLayout(const Layout& layout, const Arrived& arrived) {
    const std::uint32_t announced = arrived.announced;
    {
      std::lock_guard lock(mutex_);
      report_.revisions.insert(layout.revision);
    }
    const std::string at = atRevision(layout);
    if (layout.revision < lastShown_.revision) {
      fault("the layout's revision went back from " + std::to_string(lastShown_.revision) + at);
    }
    if (lastShown_.revision != 0 && layout.revision != lastShown_.revision && announced != layout.revision) {
      fault("no LayoutUpdated announced the layout" + at + "; the last one announced " + std::to_string(announced));
    }
    if (const auto seen = lastShown_.printedAt.find(layout.revision); seen != lastShown_.printedAt.end() && seen->second != layout.printed) {
      fault("the layout changed without a new revision" + at + ": " + seen->second + " then " + layout.printed);
    }
    lastShown_.printedAt[layout.revision] = layout.printed;
    lastShown_.revision = layout.revision;

    for (const auto& [id, item] : layout.items) {
      if (id == layout.root) continue;
      const auto& properties = item.properties;
      const auto type = properties.find("type");
      if (type != properties.end() && type->second != "'standard'" && type->second != "'separator'") {
        fault("item " + std::to_string(id) + " has the type " + type->second + at);
      }
      if (!isSeparator(properties) && !hasLabel(properties)) {
        fault("item " + std::to_string(id) + " has no label" + at);
      }
      // What this host shows for an id it kept stays unless the menu said the item's properties changed.
      if (const auto kept = lastShown_.shown.find(id); kept != lastShown_.shown.end() && kept->second != properties &&
                                                       !updatedBetween(id, lastShown_.shownAt, arrived.sequence)) {
        fault("item " + std::to_string(id) + " was " + label(kept->second) + " and is " + label(properties) +
              " without ItemsPropertiesUpdated" + at);
      }
    }
    lastShown_.shown.clear();
    for (const auto& [id, item] : layout.items) lastShown_.shown[id] = item.properties;
    lastShown_.shownAt = arrived.sequence;
  }

  // The items' properties read after the layout: each id still names the item the layout gave it to.
  void checkGroupProperties(const Layout& layout, const Arrived& arrived) {
    const std::string at = atRevision(layout);
    const std::uint32_t announced = arrived.announced;
    std::vector<gint32> ids;
    GVariantBuilder asked;
    g_variant_builder_init(&asked, G_VARIANT_TYPE("ai"));
    for (const auto& [id, item] : layout.items) {
      if (id == layout.root) continue;
      ids.push_back(id);
      g_variant_builder_add(&asked, "i", id);
    }
    auto [group, arrivedAtGroup] =
        call("GetGroupProperties", g_variant_new("(@ai@as)", g_variant_builder_end(&asked), g_variant_new_strv(nullptr, 0)));
    const bool unchanged = arrivedAtGroup.announced == announced;
    std::set<int> answered;
    GVariant* listed = g_variant_get_child_value(group, 0);
    GVariantIter iter;
    g_variant_iter_init(&iter, listed);
    gint32 id = 0;
    GVariant* dictionary = nullptr;
    while (g_variant_iter_loop(&iter, "(i@a{sv})", &id, &dictionary)) {
      answered.insert(id);
      const auto item = layout.items.find(id);
      if (item == layout.items.end()) {
        fault("GetGroupProperties answered item " + std::to_string(id) + ", which was not asked for" + at);
        continue;
      }
      const auto properties = propertiesOf(dictionary);
      if (updatedBetween(id, arrived.sequence, arrivedAtGroup.sequence)) continue;
      if (label(properties) != label(item->second.properties) ||
          isSeparator(properties) != isSeparator(item->second.properties)) {
        fault("item " + std::to_string(id) + " is " + label(item->second.properties) + " in the layout" + at +
              " and " + label(properties) + " in its properties");
      } else if (unchanged && properties != item->second.properties) {
        fault("item " + std::to_string(id) + "'s properties differ from the layout's of the same revision" + at);
      }
    }
    g_variant_unref(listed);
    g_variant_unref(group);
    if (unchanged && answered.size() != ids.size()) {
      fault("GetGroupProperties left out " + std::to_string(ids.size() - answered.size()) +
            " items of the layout of the same revision" + at);
    }
  }

  // Each submenu as its panel opens it: its own layout, the whole layout's part when nothing changed.
  void checkSubmenus(const Layout& layout, const Arrived& arrived) {
    const std::string at = atRevision(layout);
    const std::uint32_t announced = arrived.announced;
    for (const auto& [parent, item] : layout.items) {
      if (parent == layout.root || item.children.empty()) continue;
      try {
        g_variant_unref(call("AboutToShow", g_variant_new("(i)", parent)).first);
        auto [submenu, arrivedAtSubmenu] = layoutOf(parent);
        if (submenu.root != parent) {
          fault("the layout of submenu " + std::to_string(parent) + " starts at item " + std::to_string(submenu.root) + at);
        } else if (arrivedAtSubmenu.announced == announced && submenu.revision == layout.revision) {
          for (const auto& [childID, child] : submenu.items) {
            const auto inWhole = layout.items.find(childID);
            if (inWhole == layout.items.end() || inWhole->second.properties != child.properties ||
                inWhole->second.children != child.children) {
              fault("item " + std::to_string(childID) + " of submenu " + std::to_string(parent) +
                    " differs from the whole layout" + at);
            }
          }
        }
      } catch (const std::runtime_error& failure) {
        // The submenu may have gone since the whole layout was read; else its layout must be given.
        if (announced == announcedNow()) fault(std::string("the submenu's layout was refused: ") + failure.what() + at);
      }
    }
  }

  void click(const Layout& layout) {
    if (!clickable_) return;
    std::vector<std::pair<int, std::string>> candidates;
    for (const auto& [id, item] : layout.items) {
      const auto& properties = item.properties;
      const auto enabled = properties.find("enabled");
      if (id == layout.root || !item.children.empty() || isSeparator(properties) ||
          (enabled != properties.end() && enabled->second == "false")) {
        continue;
      }
      const std::string shown = label(properties);
      // The printed label is quoted.
      if (shown.size() >= 2 && shown.front() == '\'' && clickable_(std::string_view(shown).substr(1, shown.size() - 2))) {
        candidates.emplace_back(id, shown.substr(1, shown.size() - 2));
      }
    }
    if (candidates.empty()) return;
    const auto& [id, text] = candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random_)];
    {
      std::lock_guard lock(mutex_);
      report_.clicked.push_back(text);
    }
    if (GVariant* answer = call("Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u)).first) {
      g_variant_unref(answer);
    }
  }

  std::uint32_t announcedNow() {
    std::lock_guard lock(mutex_);
    return filterShared_.announced;
  }

  void run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    filter_ = g_dbus_connection_add_filter(connection_, &StatusMenuTestHost::filter, this, &releaseFilter);
    // The bus sends the menu's signals only to connections that asked for them.
    const unsigned subscription = g_dbus_connection_signal_subscribe(
        connection_, nullptr, "com.canonical.dbusmenu", nullptr, "/MenuBar", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer) {}, nullptr,
        nullptr);
    // The subscription is in place once the bus answered a call made after it.
    try {
      g_variant_unref(call("AboutToShow", g_variant_new("(i)", 0)).first);
      while (!stopping_) {
        open();
        ++openings_;
        while (g_main_context_iteration(context, FALSE)) {
        }
      }
    } catch (const std::runtime_error& failure) {
      fault(std::string("the menu stopped answering: ") + failure.what());
    }
    g_dbus_connection_signal_unsubscribe(connection_, subscription);
    g_dbus_connection_remove_filter(connection_, filter_);
    // GLib may still run the filter after its removal, until it calls releaseFilter (maybe on this context).
    while (g_main_context_iteration(context, FALSE) || !filterReleased_) std::this_thread::yield();
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    finished_ = true;
  }

  static void releaseFilter(gpointer data) { static_cast<StatusMenuTestHost*>(data)->filterReleased_ = true; }
  // On the connection's own thread, in the order the messages arrived.
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
    if (!incoming) return message;
    auto* host = static_cast<StatusMenuTestHost*>(data);
    std::lock_guard lock(host->mutex_);
    auto& shared = host->filterShared_;
    ++shared.sequence;
    const auto type = g_dbus_message_get_message_type(message);
    if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR) {
      shared.arrivedAtAnswer[g_dbus_message_get_reply_serial(message)] = {shared.announced, shared.sequence};
      return message;
    }
    if (type != G_DBUS_MESSAGE_TYPE_SIGNAL ||
        g_strcmp0(g_dbus_message_get_interface(message), "com.canonical.dbusmenu") != 0) {
      return message;
    }
    GVariant* body = g_dbus_message_get_body(message);
    if (g_strcmp0(g_dbus_message_get_member(message), "LayoutUpdated") == 0) {
      guint32 revision = 0;
      gint32 parent = 0;
      g_variant_get(body, "(ui)", &revision, &parent);
      ++host->report_.layoutUpdates;
      if (revision <= shared.announced) {
        host->note("LayoutUpdated went from revision " + std::to_string(shared.announced) + " to " +
                   std::to_string(revision));
      }
      shared.announced = revision;
    } else if (g_strcmp0(g_dbus_message_get_member(message), "ItemsPropertiesUpdated") == 0) {
      GVariantIter *updated = nullptr, *removed = nullptr;
      g_variant_get(body, "(a(ia{sv})a(ias))", &updated, &removed);
      gint32 id = 0;
      while (g_variant_iter_loop(updated, "(i@a{sv})", &id, nullptr)) shared.updatesOf[id].insert(shared.sequence);
      while (g_variant_iter_loop(removed, "(i@as)", &id, nullptr)) shared.updatesOf[id].insert(shared.sequence);
      g_variant_iter_free(updated);
      g_variant_iter_free(removed);
    }
    return message;
  }
  std::string itemName_;
  std::function<bool(std::string_view)> clickable_;
  GDBusConnection* connection_;
  unsigned filter_ = 0;
  std::mt19937 random_{7};
  std::mutex mutex_;  // what the filter shares with the host's thread
  // A record: what the D-Bus filter records for the host's thread, under mutex_.
  struct FilterShared {
    std::uint32_t announced = 0;
    std::uint64_t sequence = 0;
    std::map<guint32, Arrived> arrivedAtAnswer;
    std::map<int, std::set<std::uint64_t>> updatesOf;  // the messages that named the item
  } filterShared_;
  Report report_;
  // A record: the layout the host's thread last read and printed, and the answer it came with.
  struct LastShown {
    std::uint32_t revision = 0;
    std::map<std::uint32_t, std::string> printedAt;
    std::map<int, Properties> shown;
    std::uint64_t shownAt = 0;  // the answer what is shown came with
  } lastShown_;
  std::atomic<bool> stopping_{false}, finished_{false}, filterReleased_{false};
  std::atomic<int> openings_{0};
  std::thread thread_;
};

}  // namespace platform::testing
