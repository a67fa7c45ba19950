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
  foundation::FailureText text(kind_);
  switch (kind_) {
    case Case::applicationSupportUnavailable: text.text("reason", evidence_); break;
    case Case::corvaneEnvironmentInvalid: text.text("", evidence_); break;
    case Case::corvaneEnvironmentMissing: break;
  }
  return text.plain();
}

std::string MacOSVadedHomeLocationFailure::qualifiedText() const {
  return foundation::qualifiedText("MacOSVadedHomeLocationFailure", plainText());
}

}  // namespace wayfern
