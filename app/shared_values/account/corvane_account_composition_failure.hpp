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

namespace wayfern {

class CorvaneAccountCompositionFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    environmentConfigurationInvalid,
    clientIdentity,
    environmentConfigurationMissing,
    applicationVersionInvalid
  );

  // The configured environment text, unchanged.
  struct ConfiguredEnvironment {
    std::string text;
    friend bool operator==(const ConfiguredEnvironment&, const ConfiguredEnvironment&) = default;
  };
  using Payload = std::variant<std::monostate, ConfiguredEnvironment, MacOSCorvaneClientIdentityFailure>;

  // The configured text names no environment, or not the one this build is made for.
  static CorvaneAccountCompositionFailure environmentConfigurationInvalid(std::string configuredText);
  static CorvaneAccountCompositionFailure clientIdentity(MacOSCorvaneClientIdentityFailure failure);
  static CorvaneAccountCompositionFailure environmentConfigurationMissing();
  static CorvaneAccountCompositionFailure applicationVersionInvalid();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "clientIdentity".
  std::string_view code() const;

  friend bool operator==(const CorvaneAccountCompositionFailure&, const CorvaneAccountCompositionFailure&) = default;

 private:
  CorvaneAccountCompositionFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
