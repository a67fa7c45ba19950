#pragma once
// User defaults held in memory only, for tests of the components that use them. They accept and
// refuse values by the same rules as the file-backed store.
#include <mutex>

#include "platform/user_defaults.hpp"

namespace platform {

class InMemoryUserDefaults final : public UserDefaults {
 public:
  explicit InMemoryUserDefaults(foundation::JsonObject entries = {}) : entries_(std::move(entries)) {}

  std::optional<foundation::Json> value(std::string_view key) const override;
  std::expected<void, UserDefaultsFailure> remove(std::string_view key) override;

  // Everything stored, for assertions.
  foundation::JsonObject entries() const;

 protected:
  std::expected<void, UserDefaultsFailure> store(std::string key, foundation::Json value) override;

 private:
  mutable std::mutex mutex_;
  foundation::JsonObject entries_;
};

}  // namespace platform
