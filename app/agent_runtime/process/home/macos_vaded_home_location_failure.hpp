#pragma once
// Why the runtime home's location could not be given. The case name is the stable code.
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class MacOSVadedHomeLocationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, applicationSupportUnavailable, corvaneEnvironmentInvalid, corvaneEnvironmentMissing);

  // `reason`: the description of the system error.
  static MacOSVadedHomeLocationFailure applicationSupportUnavailable(std::string reason);
  // `value`: the service environment found, neither "development" nor "production".
  static MacOSVadedHomeLocationFailure corvaneEnvironmentInvalid(std::string value);
  static MacOSVadedHomeLocationFailure corvaneEnvironmentMissing();

  Case kind() const { return kind_; }
  // The reason or the value found; empty for corvaneEnvironmentMissing.
  const std::string& evidence() const { return evidence_; }

  // corvaneEnvironmentInvalid("Production"), applicationSupportUnavailable(reason: "..."),
  // corvaneEnvironmentMissing.
  std::string plainText() const;
  // "Wayfern.MacOSVadedHomeLocationFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const MacOSVadedHomeLocationFailure&, const MacOSVadedHomeLocationFailure&) = default;

 private:
  MacOSVadedHomeLocationFailure(Case kind, std::string evidence) : kind_(kind), evidence_(std::move(evidence)) {}
  Case kind_;
  std::string evidence_;
};

}  // namespace wayfern
