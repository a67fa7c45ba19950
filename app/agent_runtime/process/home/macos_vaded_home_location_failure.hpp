#pragma once
// Why the runtime home's location could not be given. The case name is the stable code.
#include <string>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define MACOS_VADED_HOME_LOCATION_FAILURE_CASES                               \
  /* the description of the system error */                                   \
  ((applicationSupportUnavailable, std::string))                              \
  /* the service environment found, neither "development" nor "production" */ \
  ((corvaneEnvironmentInvalid, std::string))                                  \
  ((corvaneEnvironmentMissing))

class MacOSVadedHomeLocationFailure {
 public:
  using Payload = std::variant<std::monostate, std::string>;
  FOUNDATION_FAILURE_CASES(MacOSVadedHomeLocationFailure, MACOS_VADED_HOME_LOCATION_FAILURE_CASES);

  // The reason or the value found; empty for corvaneEnvironmentMissing.
  const std::string& evidence() const;

  // corvaneEnvironmentInvalid("Production"), applicationSupportUnavailable(reason: "..."),
  // corvaneEnvironmentMissing.
  std::string plainText() const;
  // "Wayfern.MacOSVadedHomeLocationFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
