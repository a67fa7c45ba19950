#include "browser_provider/entry/provider_environment.hpp"

#include <string_view>

#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kDevelopmentPrefix = "CORVANE_TALVO_BROWSER_DEVELOPMENT_";
constexpr std::string_view kBrokerSocket = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET";
constexpr std::string_view kBrokerNonce = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE";
constexpr std::string_view kBrokerGeneration = "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION";

bool isOn(const platform::Environment& environment, std::string_view name) {
  return environment.value(name) == "1";
}

// The application's turn-source socket and its host nonce, each absent when unset.
BrowserTurnSourceContextReader turnSourceClient(const platform::Environment& environment) {
  return BrowserTurnSourceContextClient{environment.value("CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET"),
                                        environment.value("CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE")};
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
    settings.turnSourceReader = turnSourceClient(environment);
  }
  settings.runtimeGeneration = environment.value(kBrokerGeneration)
                                   .value_or(foundation::Uuid::random().lowercaseText());
  if (isOn(environment, "CORVANE_TALVO_BROWSER_RETAINED_FILE_CHOOSERS")) {
    settings.retainedFileChooserAuthorizationRequired = true;
    settings.developmentFileUploadsEnabled = true;
  } else {
    settings.developmentFileUploadsEnabled = isOn(environment, "CORVANE_TALVO_BROWSER_DEVELOPMENT_FILE_UPLOADS");
  }
  settings.brokerClientID = foundation::Uuid::random().lowercaseText();
  settings.brokerSocketPath = environment.value(kBrokerSocket);
  settings.brokerNonce = environment.value(kBrokerNonce);
  settings.expectedBrokerGeneration = environment.value(kBrokerGeneration);
  settings.environment = environment;
  return settings;
}

std::expected<BrowserServiceSettings, BrowserProgramFailure> preflightBrowserServiceSettings(
    const platform::Environment& environment) {
  const auto generation = environment.value(kBrokerGeneration);
  if (!generation || !foundation::Uuid::parse(*generation)) {
    return std::unexpected(
        BrowserProgramFailure::workerProtocolViolation("preflight requires an exact runtime Broker generation"));
  }
  BrowserServiceSettings settings = browserServiceSettings(environment);
  settings.turnSourceReader = turnSourceClient(environment);
  settings.retainedFileChooserAuthorizationRequired = false;
  settings.developmentFileUploadsEnabled = false;
  return settings;
}

}  // namespace browser_provider
