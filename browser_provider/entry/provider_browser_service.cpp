#include "browser_provider/entry/provider_browser_service.hpp"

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
  return std::make_shared<ConnectedBrowserService>(
      browserServiceConfiguration(settings, std::move(signingTeamIdentifier)), BrowserServiceSubsystems{});
}

}  // namespace browser_provider
