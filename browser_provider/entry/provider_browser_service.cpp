#include "browser_provider/entry/provider_browser_service.hpp"

#include "browser_provider/service/observer_calls/browser_dev_log_calls.hpp"
#include "browser_provider/service/observer_calls/browser_dialog_calls.hpp"
#include "browser_provider/entry/provider_source_targeting.hpp"

namespace browser_provider {

BrowserServiceConfiguration browserServiceConfiguration(const BrowserServiceSettings& settings,
                                                        std::string signingTeamIdentifier) {
  return BrowserServiceConfiguration{BrokerClientSettings{settings.brokerSocketPath, settings.brokerNonce,
                                                          settings.expectedBrokerGeneration, settings.brokerClientID},
                                     std::move(signingTeamIdentifier),
                                     settings.turnSourceReader,
                                     settings.runtimeGeneration,
                                     settings.developmentFileUploadsEnabled,
                                     settings.retainedFileChooserAuthorizationRequired};
}

std::shared_ptr<ConnectedBrowserService> makeConnectedBrowserService(const BrowserServiceSettings& settings,
                                                                     std::string signingTeamIdentifier) {
  BrowserServiceSubsystems subsystems;
  subsystems.ownerFactories[BrowserCallOwnerName::dialogs] = [](const BrowserServiceResources& resources) {
    return std::make_shared<BrowserDialogCalls>(resources.cache, resources.broker);
  };
  subsystems.ownerFactories[BrowserCallOwnerName::developerLogs] = [](const BrowserServiceResources& resources) {
    return std::make_shared<BrowserDevLogCalls>(resources.cache, resources.broker);
  };
  auto targeting = makeSourceTargetResolution(settings, settings.applicationIdentityCheck,
                                              settings.environment.value_or(platform::Environment::of({})));
  subsystems.connectionPreparation = targeting;
  subsystems.owners[BrowserCallOwnerName::connectionTargeting] = targeting;
  auto service = std::make_shared<ConnectedBrowserService>(
      browserServiceConfiguration(settings, std::move(signingTeamIdentifier)), std::move(subsystems));
  targeting->attach(service->connectionCache());
  return service;
}

}  // namespace browser_provider
