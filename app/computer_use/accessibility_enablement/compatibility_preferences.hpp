#pragma once
// CompatibilityPreferences: the preference domain of another program that holds the screen-reader
// compatibility key, and the announcement that it changed. Values are JSON values (a Boolean is a
// number to the readers: see MacOSComputerCompatibilityAssertion). DesktopCompatibilityPreferences is
// this desktop's.
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern {

class CompatibilityPreferenceDomain {
 public:
  virtual ~CompatibilityPreferenceDomain() = default;
  virtual std::optional<foundation::Json> value(std::string_view key) = 0;
  virtual void setValue(std::string_view key, const foundation::Json& value) = 0;
  virtual void removeValue(std::string_view key) = 0;
};

class CompatibilityPreferences {
 public:
  virtual ~CompatibilityPreferences() = default;
  // Null when the domain cannot be opened.
  virtual std::shared_ptr<CompatibilityPreferenceDomain> open(std::string_view domain) = 0;
  virtual void postNotification(std::string_view name) = 0;
};

}  // namespace wayfern
