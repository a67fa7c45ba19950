#pragma once
// RecordingCompatibilityPreferences: a preference domain held in memory, which a test can make
// unopenable, with every announcement recorded.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_enablement/compatibility_preferences.hpp"

namespace wayfern::testing {

class RecordingCompatibilityPreferences final : public CompatibilityPreferences {
 public:
  class Domain final : public CompatibilityPreferenceDomain {
   public:
    std::optional<foundation::Json> value(std::string_view key) override {
      const auto found = values.find(std::string(key));
      if (found == values.end()) return std::nullopt;
      return found->second;
    }
    void setValue(std::string_view key, const foundation::Json& value) override {
      values.insert_or_assign(std::string(key), value);
    }
    void removeValue(std::string_view key) override { values.erase(std::string(key)); }
    std::map<std::string, foundation::Json> values;
  };

  std::shared_ptr<CompatibilityPreferenceDomain> open(std::string_view name) override {
    if (!openable) return nullptr;
    opened.emplace_back(name);
    return domain;
  }
  void postNotification(std::string_view name) override { posted.emplace_back(name); }

  bool openable = true;
  std::shared_ptr<Domain> domain = std::make_shared<Domain>();
  std::vector<std::string> opened;
  std::vector<std::string> posted;
};

}  // namespace wayfern::testing
