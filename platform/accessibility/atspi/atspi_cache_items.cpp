#include "platform/accessibility/atspi/atspi_cache_items.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kCachePath = "/org/a11y/atspi/cache";
constexpr std::string_view kCacheInterface = "org.a11y.atspi.Cache";
constexpr std::string_view kItemsAccessible = "org.a11y.atspi.Accessible";
// Each item: its object, application, parent, index in the parent, child count, interfaces, name,
// role, description and states.
constexpr const char* kItemsType = "(a((so)(so)(so)iiassusau))";
// The element reads of a look after which it reads the application's whole cache: a look at a few
// elements asks them on their own, as the cache holds every object of the application.
constexpr std::size_t kCacheWorthReads = 32;

// The reply of one value: the tuple takes a reference of its own to the child.
AtspiReply tupleOf(GVariant* child) {
  return AtspiReply(AtspiVariant(g_variant_ref_sink(g_variant_new_tuple(&child, 1))));
}

// Keeps a reply the look has not had yet.
void keep(AtspiReplies& replies, const AtspiObject& object, std::string_view method, GVariant* item, gsize field) {
  if (replies.find(object, kItemsAccessible, method, nullptr)) return;
  const AtspiVariant value(g_variant_get_child_value(item, field));
  replies.store(object, kItemsAccessible, method, nullptr, tupleOf(value.get()));
}

// The item's role, interfaces and states kept as the replies of the calls that ask them, for an object of
// the cache's own application. Its place among its parent's children is not taken: the cache holds
// children that GetChildren leaves out.
void keepItem(AtspiReplies& replies, std::string_view peer, GVariant* item) {
  const AtspiVariant reference(g_variant_get_child_value(item, 0));
  const gchar* itemPeer = nullptr;
  const gchar* path = nullptr;
  g_variant_get(reference.get(), "(&s&o)", &itemPeer, &path);
  if (itemPeer != peer) return;
  const AtspiObject object{itemPeer, path};
  keep(replies, object, "GetInterfaces", item, 5);
  keep(replies, object, "GetRole", item, 7);
  keep(replies, object, "GetState", item, 9);
}

}  // namespace

void readCachedItemsAhead(AtspiClientCore& core, std::span<const AtspiTarget* const> targets) {
  if (targets.empty() || targets.front()->batch == nullptr) return;
  auto& replies = targets.front()->batch->replies;
  if (!replies.keepsReadsOfItsOwn()) return;
  auto& reads = targets.front()->batch->elementReads;
  std::vector<std::string_view> peers;
  std::vector<AtspiObject> caches;
  for (const auto* target : targets) {
    const auto& peer = target->object.peer;
    if (target->toolkit != AtspiToolkit::gtk4) continue;
    const auto read = ++reads[peer];
    if (read < kCacheWorthReads || std::ranges::find(peers, peer) != peers.end()) continue;
    peers.push_back(peer);
    AtspiObject cache{peer, std::string(kCachePath)};
    if (replies.find(cache, kCacheInterface, "GetItems", nullptr)) continue;
    replies.request(cache, kCacheInterface, "GetItems", nullptr, kItemsType, target->timeout);
    caches.push_back(std::move(cache));
  }
  if (caches.empty()) return;
  replies.collect(*core.bus);
  for (const auto& cache : caches) {
    // An application without the cache has each element asked on its own.
    const auto items = replies.find(cache, kCacheInterface, "GetItems", nullptr);
    if (!items || !*items) continue;
    AtspiVariant list(g_variant_get_child_value((*items)->get(), 0));
    GVariantIter iter;
    g_variant_iter_init(&iter, list.get());
    while (GVariant* item = g_variant_iter_next_value(&iter)) {
      const AtspiVariant owned(item);
      keepItem(replies, cache.peer, item);
    }
  }
}

}  // namespace platform
