#include "app/shared_values/account/corvane_account_composition_failure.hpp"

namespace wayfern {

CorvaneAccountCompositionFailure CorvaneAccountCompositionFailure::environmentConfigurationInvalid(
    std::string configuredText) {
  return {Case::environmentConfigurationInvalid, ConfiguredEnvironment{std::move(configuredText)}};
}
CorvaneAccountCompositionFailure CorvaneAccountCompositionFailure::clientIdentity(
    MacOSCorvaneClientIdentityFailure failure) {
  return {Case::clientIdentity, failure};
}
CorvaneAccountCompositionFailure CorvaneAccountCompositionFailure::environmentConfigurationMissing() {
  return {Case::environmentConfigurationMissing, std::monostate{}};
}
CorvaneAccountCompositionFailure CorvaneAccountCompositionFailure::applicationVersionInvalid() {
  return {Case::applicationVersionInvalid, std::monostate{}};
}

std::string_view CorvaneAccountCompositionFailure::code() const {
  return foundation::caseName(kind_);
}

}  // namespace wayfern
