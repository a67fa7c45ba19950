#pragma once
// Why the companion's places on disk could not be resolved. The case name is the stable code.
#include <cstdint>
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSCompanionStorageLocationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, applicationSupportUnavailable, corvaneEnvironmentInvalid, corvaneEnvironmentMissing);

  // `code`: the system's error number.
  static MacOSCompanionStorageLocationFailure applicationSupportUnavailable(std::int64_t code);
  // `value`: the service environment found, neither "development" nor "production".
  static MacOSCompanionStorageLocationFailure corvaneEnvironmentInvalid(std::string value);
  static MacOSCompanionStorageLocationFailure corvaneEnvironmentMissing();

  Case kind() const { return kind_; }
  std::int64_t code() const { return code_; }             // applicationSupportUnavailable
  const std::string& value() const { return value_; }     // corvaneEnvironmentInvalid

  // applicationSupportUnavailable(code: 2), corvaneEnvironmentInvalid("Production"), corvaneEnvironmentMissing.
  std::string plainText() const;

  friend bool operator==(const MacOSCompanionStorageLocationFailure&,
                         const MacOSCompanionStorageLocationFailure&) = default;

 private:
  MacOSCompanionStorageLocationFailure(Case kind, std::int64_t code, std::string value)
      : kind_(kind), code_(code), value_(std::move(value)) {}

  Case kind_;
  std::int64_t code_;
  std::string value_;
};

}  // namespace wayfern
