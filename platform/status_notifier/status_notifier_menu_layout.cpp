#include "platform/status_notifier/status_notifier_menu_layout.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace platform {

namespace {

// A variant owned by the holder, whatever the floating state of the one it was made from.
struct OwnedVariant {
  explicit OwnedVariant(GVariant* made) : value(made ? g_variant_ref_sink(made) : nullptr) {}
  ~OwnedVariant() {
    if (value) g_variant_unref(value);
  }
  OwnedVariant(OwnedVariant&& other) noexcept : value(std::exchange(other.value, nullptr)) {}
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
  OwnedVariant& operator=(OwnedVariant&&) = delete;
  GVariant* value;
};

}  // namespace

StatusNotifierMenuLayout::StatusNotifierMenuLayout(std::vector<StatusNotifierMenuEntry> menu) : menu_(std::move(menu)) {
  index();
}

void StatusNotifierMenuLayout::index() {
  std::map<Place, std::int32_t> shown;
  nodes_.assign(1, Node{0, nullptr, {}});
  nodeOfID_ = {{0, 0}};
  const auto add = [&](const auto& self, std::size_t parent, const std::vector<StatusNotifierMenuEntry>& entries) -> void {
    std::map<std::pair<bool, std::string_view>, int> occurrences;
    for (const auto& entry : entries) {
      const bool keyed = !entry.key.empty();
      const std::string& identity = keyed ? entry.key : entry.label;
      Place place{nodes_[parent].id, keyed, identity, occurrences[{keyed, identity}]++};
      const auto known = idOfPlace_.find(place);
      const std::int32_t id = known != idOfPlace_.end() ? known->second : ++lastID_;
      shown.emplace(std::move(place), id);
      const std::size_t own = nodes_.size();
      nodes_.push_back(Node{id, &entry, {}});
      nodes_[parent].children.push_back(own);
      nodeOfID_[id] = own;
      self(self, own, entry.children);
    }
  };
  add(add, 0, menu_);
  idOfPlace_ = std::move(shown);
}

StatusNotifierMenuLayout::Change StatusNotifierMenuLayout::replace(std::vector<StatusNotifierMenuEntry> menu) {
  std::map<std::int32_t, OwnedVariant> before;
  for (const auto& shown : nodes_) before.emplace(shown.id, OwnedVariant(propertiesOf(shown, {})));
  const OwnedVariant layoutBefore(layout(0, -1, {}));
  menu_ = std::move(menu);
  index();
  const OwnedVariant layoutAfter(layout(0, -1, {}));

  GVariantBuilder updated;
  GVariantBuilder removed;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
  bool anyKeptChanged = false;
  for (const auto& kept : nodes_) {
    const auto old = before.find(kept.id);
    if (old == before.end()) continue;
    const OwnedVariant now(propertiesOf(kept, {}));
    if (g_variant_equal(old->second.value, now.value)) continue;
    anyKeptChanged = true;
    g_variant_builder_add(&updated, "(i@a{sv})", kept.id, now.value);
    std::vector<const gchar*> gone;
    GVariantIter names;
    g_variant_iter_init(&names, old->second.value);
    const gchar* name = nullptr;
    while (g_variant_iter_loop(&names, "{&sv}", &name, nullptr)) {
      if (!OwnedVariant(g_variant_lookup_value(now.value, name, nullptr)).value) gone.push_back(name);
    }
    if (!gone.empty()) {
      g_variant_builder_add(&removed, "(i@as)", kept.id,
                            g_variant_new_strv(gone.data(), static_cast<gssize>(gone.size())));
    }
  }
  Change change{.changed = !g_variant_equal(layoutBefore.value, layoutAfter.value)};
  if (anyKeptChanged) {
    change.propertiesUpdated = g_variant_new("(a(ia{sv})a(ias))", &updated, &removed);
  } else {
    g_variant_builder_clear(&updated);
    g_variant_builder_clear(&removed);
  }
  return change;
}

const StatusNotifierMenuLayout::Node* StatusNotifierMenuLayout::node(std::int32_t id) const {
  const auto found = nodeOfID_.find(id);
  return found == nodeOfID_.end() ? nullptr : &nodes_[found->second];
}

const StatusNotifierMenuEntry* StatusNotifierMenuLayout::entry(std::int32_t id) const {
  const Node* found = node(id);
  return found ? found->entry : nullptr;
}

GVariant* StatusNotifierMenuLayout::layout(std::int32_t id, int depth, const std::vector<std::string>& names) const {
  const Node* found = node(id);
  return found ? layoutOf(*found, depth, names) : nullptr;
}

GVariant* StatusNotifierMenuLayout::properties(std::int32_t id, const std::vector<std::string>& names) const {
  const Node* found = node(id);
  return found ? propertiesOf(*found, names) : nullptr;
}

GVariant* StatusNotifierMenuLayout::layoutOf(const Node& shown, int depth, const std::vector<std::string>& names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (std::size_t child : shown.children) {
      g_variant_builder_add(&children, "v", layoutOf(nodes_[child], depth < 0 ? depth : depth - 1, names));
    }
  }
  return g_variant_new("(i@a{sv}@av)", shown.id, propertiesOf(shown, names), g_variant_builder_end(&children));
}

GVariant* StatusNotifierMenuLayout::propertiesOf(const Node& shown, const std::vector<std::string>& names) const {
  const auto wanted = [&names](std::string_view name) {
    return names.empty() || std::ranges::find(names, name) != names.end();
  };
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  const auto add = [&](const char* name, auto makeValue) {
    if (wanted(name)) g_variant_builder_add(&properties, "{sv}", name, makeValue());
  };
  const StatusNotifierMenuEntry* entry = shown.entry;
  if (!entry) {
    add("children-display", [] { return g_variant_new_string("submenu"); });
  } else if (entry->label.empty()) {
    add("type", [] { return g_variant_new_string("separator"); });
  } else {
    add("label", [entry] { return g_variant_new_string(entry->label.c_str()); });
    add("enabled", [entry] { return g_variant_new_boolean(entry->enabled); });
    add("visible", [] { return g_variant_new_boolean(TRUE); });
    if (!entry->iconName.empty()) add("icon-name", [entry] { return g_variant_new_string(entry->iconName.c_str()); });
    if (!entry->accessibleDescription.empty()) {
      add("accessible-desc", [entry] { return g_variant_new_string(entry->accessibleDescription.c_str()); });
    }
    if (!entry->children.empty()) add("children-display", [] { return g_variant_new_string("submenu"); });
  }
  return g_variant_builder_end(&properties);
}

}  // namespace platform
