#pragma once
// The process's icons of applications, keyed by bundle identifier, for the history rows. A found icon
// is kept (at most 128, the least recently used going first); an application that is not installed is
// asked for again on the next call, so one installed meanwhile shows up. Safe for concurrent use; the
// lookup runs on the calling thread, outside the cache's lock.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/conversation/history_catalog/application_icons/application_icon_lookup.hpp"

namespace wayfern {

class ApplicationIconCache {
 public:
  static constexpr std::size_t kCountLimit = 128;

  explicit ApplicationIconCache(std::shared_ptr<const ApplicationIconLookup> lookup) : lookup_(std::move(lookup)) {}

  // The one cache of the process, over the desktop entries; made on first use.
  static ApplicationIconCache& shared();

  std::optional<ApplicationIcon> applicationIcon(std::string_view bundleIdentifier);

 private:
  using Entry = std::pair<std::string, ApplicationIcon>;

  const std::shared_ptr<const ApplicationIconLookup> lookup_;
  std::mutex mutex_;
  std::list<Entry> recency_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> entries_;  // keys live in recency_
};

}  // namespace wayfern
