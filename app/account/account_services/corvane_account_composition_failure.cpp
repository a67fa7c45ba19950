#include "app/account/account_services/corvane_account_composition_failure.hpp"

#include <cstdlib>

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
  switch (kind_) {
    case Case::environmentConfigurationInvalid: return "environmentConfigurationInvalid";
    case Case::clientIdentity: return "clientIdentity";
    case Case::environmentConfigurationMissing: return "environmentConfigurationMissing";
    case Case::applicationVersionInvalid: return "applicationVersionInvalid";
  }
  std::abort();
}

}  // namespace wayfern
