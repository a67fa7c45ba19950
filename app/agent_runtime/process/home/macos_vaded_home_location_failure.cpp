#include "app/agent_runtime/process/home/macos_vaded_home_location_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

MacOSVadedHomeLocationFailure MacOSVadedHomeLocationFailure::applicationSupportUnavailable(std::string reason) {
  return {Case::applicationSupportUnavailable, std::move(reason)};
}
MacOSVadedHomeLocationFailure MacOSVadedHomeLocationFailure::corvaneEnvironmentInvalid(std::string value) {
  return {Case::corvaneEnvironmentInvalid, std::move(value)};
}
MacOSVadedHomeLocationFailure MacOSVadedHomeLocationFailure::corvaneEnvironmentMissing() {
  return {Case::corvaneEnvironmentMissing, {}};
}

std::string MacOSVadedHomeLocationFailure::plainText() const {
  switch (kind_) {
    case Case::applicationSupportUnavailable:
      return foundation::FailureText("applicationSupportUnavailable").text("reason", evidence_).plain();
    case Case::corvaneEnvironmentInvalid:
      return foundation::FailureText("corvaneEnvironmentInvalid").text("", evidence_).plain();
    case Case::corvaneEnvironmentMissing:
      return "corvaneEnvironmentMissing";
  }
  return "unknown";
}

std::string MacOSVadedHomeLocationFailure::qualifiedText() const {
  return foundation::qualifiedText("MacOSVadedHomeLocationFailure", plainText());
}

}  // namespace wayfern
