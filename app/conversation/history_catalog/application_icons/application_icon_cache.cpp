#include "app/conversation/history_catalog/application_icons/application_icon_cache.hpp"

namespace wayfern {

ApplicationIconCache& ApplicationIconCache::shared() {
  static ApplicationIconCache cache(std::make_shared<DesktopEntryApplicationIconLookup>());
  return cache;
}

std::optional<ApplicationIcon> ApplicationIconCache::applicationIcon(std::string_view bundleIdentifier) {
  {
    std::lock_guard lock(mutex_);
    if (const auto found = entries_.find(bundleIdentifier); found != entries_.end()) {
      recency_.splice(recency_.begin(), recency_, found->second);
      return found->second->second;
    }
  }
  auto icon = lookup_->iconOf(bundleIdentifier);
  if (!icon) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Another caller may have stored it meanwhile; its icon stays.
  if (const auto found = entries_.find(bundleIdentifier); found != entries_.end()) return found->second->second;
  recency_.emplace_front(std::string(bundleIdentifier), *icon);
  entries_.emplace(recency_.front().first, recency_.begin());
  if (recency_.size() > kCountLimit) {
    entries_.erase(recency_.back().first);
    recency_.pop_back();
  }
  return icon;
}

}  // namespace wayfern
