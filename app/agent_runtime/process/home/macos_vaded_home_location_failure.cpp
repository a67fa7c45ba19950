#include "app/agent_runtime/process/home/macos_vaded_home_location_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(MacOSVadedHomeLocationFailure, MACOS_VADED_HOME_LOCATION_FAILURE_CASES);

const std::string& MacOSVadedHomeLocationFailure::evidence() const {
  static const std::string none;
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : none;
}

std::string MacOSVadedHomeLocationFailure::plainText() const {
  foundation::FailureText text(kind_);
  switch (kind_) {
    case Case::applicationSupportUnavailable: text.text("reason", evidence()); break;
    case Case::corvaneEnvironmentInvalid: text.text("", evidence()); break;
    case Case::corvaneEnvironmentMissing: break;
  }
  return text.plain();
}

std::string MacOSVadedHomeLocationFailure::qualifiedText() const {
  return foundation::qualifiedText("MacOSVadedHomeLocationFailure", plainText());
}

}  // namespace wayfern
