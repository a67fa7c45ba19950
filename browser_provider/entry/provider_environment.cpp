#include "browser_provider/entry/provider_environment.hpp"

#include <string_view>

#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kDevelopmentPrefix = "CORVANE_TALVO_BROWSER_DEVELOPMENT_";

bool isOn(const platform::Environment& environment, std::string_view name) {
  return environment.value(name) == "1";
}

}  // namespace

bool developmentSwitchesBuilt() { return CT_BROWSER_DEVELOPMENT_SWITCHES; }

platform::Environment providerEnvironment(platform::Environment environment, bool honourDevelopmentSwitches) {
  if (honourDevelopmentSwitches) return environment;
  return platform::Environment([environment = std::move(environment)](std::string_view name) -> std::optional<std::string> {
    if (name.starts_with(kDevelopmentPrefix)) return std::nullopt;
    return environment.value(name);
  });
}

BrowserServiceSettings browserServiceSettings(const platform::Environment& environment) {
  BrowserServiceSettings settings;
  // Present counts, even empty: the development reader is chosen by the variable's existence.
  if (auto directory = environment.value("CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY")) {
    settings.turnSourceReader = BrowserDevelopmentWindowContextReader{std::move(*directory)};
  } else {
    settings.turnSourceReader = BrowserTurnSourceContextClient{environment.value("CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET"),
                                                               environment.value("CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE")};
  }
  settings.runtimeGeneration = environment.value("CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION")
                                   .value_or(foundation::Uuid::random().lowercaseText());
  if (isOn(environment, "CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS")) {
    settings.retainedFileChooserAuthorizationRequired = true;
    settings.developmentFileUploadsEnabled = true;
  } else {
    settings.developmentFileUploadsEnabled = isOn(environment, "CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS");
  }
  settings.brokerClientID = foundation::Uuid::random().lowercaseText();
  return settings;
}

}  // namespace browser_provider
