#include "platform/in_memory_user_defaults.hpp"

namespace platform {

std::optional<foundation::Json> InMemoryUserDefaults::value(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

std::expected<void, UserDefaultsFailure> InMemoryUserDefaults::remove(std::string_view key) {
  const std::lock_guard lock(mutex_);
  if (const auto found = entries_.find(key); found != entries_.end()) entries_.erase(found);
  return {};
}

foundation::JsonObject InMemoryUserDefaults::entries() const {
  const std::lock_guard lock(mutex_);
  return entries_;
}

std::expected<void, UserDefaultsFailure> InMemoryUserDefaults::store(std::string key, foundation::Json value) {
  const std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::move(key), std::move(value));
  return {};
}

}  // namespace platform
