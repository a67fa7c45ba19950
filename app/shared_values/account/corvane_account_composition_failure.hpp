#pragma once
// Why the account services could not be composed at start-up. The application then runs without an
// account; every consumer of the account access meets this value instead of a service. The case name
// is the stable code.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/macos_corvane_client_identity_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define CORVANE_ACCOUNT_COMPOSITION_FAILURE_CASES                                             \
  /* The configured text names no environment, or not the one this build is made for. */      \
  ((environmentConfigurationInvalid, ConfiguredEnvironment, ((std::string, configuredText)))) \
  ((clientIdentity, MacOSCorvaneClientIdentityFailure))                                       \
  ((environmentConfigurationMissing))                                                         \
  ((applicationVersionInvalid))

class CorvaneAccountCompositionFailure {
 public:
  // The configured environment text, unchanged.
  struct ConfiguredEnvironment {
    std::string text;
    friend bool operator==(const ConfiguredEnvironment&, const ConfiguredEnvironment&) = default;
  };
  using Payload = std::variant<std::monostate, ConfiguredEnvironment, MacOSCorvaneClientIdentityFailure>;
  FOUNDATION_FAILURE_CASES(CorvaneAccountCompositionFailure, CORVANE_ACCOUNT_COMPOSITION_FAILURE_CASES);

  // The case name, e.g. "clientIdentity".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
