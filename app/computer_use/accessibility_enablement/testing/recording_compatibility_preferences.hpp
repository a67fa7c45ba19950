#pragma once
// RecordingCompatibilityPreferences: a preference domain held in memory, which a test can make
// unopenable, with every write and announcement recorded (writes with the clock's time).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_enablement/compatibility_preferences.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern::testing {

class RecordingCompatibilityPreferences final : public CompatibilityPreferences {
 public:
  struct Write {
    foundation::Clock::TimePoint at;
    std::string key;
    // Nothing when the key was removed.
    std::optional<foundation::Json> value;
  };

  class Domain final : public CompatibilityPreferenceDomain {
   public:
    explicit Domain(const foundation::Clock& clock) : clock_(clock) {}
    std::optional<foundation::Json> value(std::string_view key) override {
      const auto found = values.find(std::string(key));
      if (found == values.end()) return std::nullopt;
      return found->second;
    }
    void setValue(std::string_view key, const foundation::Json& value) override {
      values.insert_or_assign(std::string(key), value);
      writes.push_back({clock_.now(), std::string(key), value});
    }
    void removeValue(std::string_view key) override {
      values.erase(std::string(key));
      writes.push_back({clock_.now(), std::string(key), std::nullopt});
    }
    std::map<std::string, foundation::Json> values;
    std::vector<Write> writes;

   private:
    const foundation::Clock& clock_;
  };

  explicit RecordingCompatibilityPreferences(const foundation::Clock& clock) : domain(std::make_shared<Domain>(clock)) {}


  std::shared_ptr<CompatibilityPreferenceDomain> open(std::string_view name) override {
    if (!openable) return nullptr;
    opened.emplace_back(name);
    return domain;
  }
  void postNotification(std::string_view name) override { posted.emplace_back(name); }

  bool openable = true;
  std::shared_ptr<Domain> domain;
  std::vector<std::string> opened;
  std::vector<std::string> posted;
};

}  // namespace wayfern::testing
