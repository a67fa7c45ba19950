#include "app/agent_runtime/process/launch/macos_vaded_corvane_configuration_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

MacOSVadedCorvaneConfigurationFailure MacOSVadedCorvaneConfigurationFailure::directoryCreationFailed(std::string path,
                                                                                                     int code) {
  return {Case::directoryCreationFailed, std::move(path), code};
}
MacOSVadedCorvaneConfigurationFailure MacOSVadedCorvaneConfigurationFailure::configEncodingFailed() {
  return {Case::configEncodingFailed, {}, 0};
}
MacOSVadedCorvaneConfigurationFailure MacOSVadedCorvaneConfigurationFailure::memoryModelInvalid() {
  return {Case::memoryModelInvalid, {}, 0};
}

std::string MacOSVadedCorvaneConfigurationFailure::plainText() const {
  foundation::FailureText text(kind_);
  switch (kind_) {
    case Case::directoryCreationFailed: text.text("path", path_).integer("code", code_); break;
    case Case::configEncodingFailed:
    case Case::memoryModelInvalid: break;
  }
  return text.plain();
}

std::string MacOSVadedCorvaneConfigurationFailure::qualifiedText() const {
  return foundation::qualifiedText("MacOSVadedCorvaneConfigurationFailure", plainText());
}

}  // namespace wayfern
