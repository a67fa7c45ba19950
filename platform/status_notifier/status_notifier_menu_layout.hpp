#pragma once
// The status item's menu as its hosts read it: item ids, properties and layouts, and what changed when
// the menu is replaced.
//
// Hosts keep what they show per item id, and a host may read the layout at one moment and the items'
// properties at the next. So an id stays with its item for as long as the item is shown (the same key,
// or label, under the same parent: the same occurrence of it there), and an id once gone is never given
// to another item. A replaced menu equal to the one shown changes nothing.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/status_notifier/status_notifier_item.hpp"

typedef struct _GVariant GVariant;

namespace platform {

class StatusNotifierMenuLayout {
 public:
  // What hosts are told when the menu was replaced.
  struct Change {
    bool changed = false;  // the layout or some item's properties: a new revision
    // A floating (a(ia{sv})a(ias)) of the items kept whose properties changed: their properties in full,
    // and the names of those they no longer have; null when no item kept changed.
    GVariant* propertiesUpdated = nullptr;
  };

  explicit StatusNotifierMenuLayout(std::vector<StatusNotifierMenuEntry> menu);
  StatusNotifierMenuLayout(const StatusNotifierMenuLayout&) = delete;
  StatusNotifierMenuLayout& operator=(const StatusNotifierMenuLayout&) = delete;

  // Replaces the menu; the entries' actions are the new menu's whether or not anything else changed.
  Change replace(std::vector<StatusNotifierMenuEntry> menu);

  // A floating (ia{sv}av) of item `id` (0: the root) with `depth` levels of children (-1: all), or null
  // when no item has that id. `names` picks the properties; empty: all.
  GVariant* layout(std::int32_t id, int depth, const std::vector<std::string>& names) const;
  // A floating a{sv} of the item's properties (0: the root's), or null when no item has that id.
  GVariant* properties(std::int32_t id, const std::vector<std::string>& names) const;
  // The entry of item `id`; null for the root and for ids of no item.
  const StatusNotifierMenuEntry* entry(std::int32_t id) const;

 private:
  struct Node {
    std::int32_t id;
    const StatusNotifierMenuEntry* entry;  // null: the root
    std::vector<std::size_t> children;     // indexes in nodes_
  };
  // Where an entry is and which it is: its parent's id, whether it has a key, its key or else its label,
  // which of the siblings with that key or label.
  using Place = std::tuple<std::int32_t, bool, std::string, int>;

  void index();
  const Node* node(std::int32_t id) const;
  GVariant* layoutOf(const Node& node, int depth, const std::vector<std::string>& names) const;
  GVariant* propertiesOf(const Node& node, const std::vector<std::string>& names) const;

  std::vector<StatusNotifierMenuEntry> menu_;
  std::vector<Node> nodes_;  // the root first, then every entry depth first
  std::map<std::int32_t, std::size_t> nodeOfID_;
  std::map<Place, std::int32_t> idOfPlace_;  // of the entries shown
  std::int32_t lastID_ = 0;
};

}  // namespace platform
