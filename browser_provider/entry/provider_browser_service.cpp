#include "browser_provider/entry/provider_browser_service.hpp"

#include "browser_provider/service/observer_calls/closed_tab_observers.hpp"
#include "browser_provider/entry/provider_source_targeting.hpp"
#include "browser_provider/accessibility/service/accessibility_owner.hpp"
#include "browser_provider/export/calls/content_export_calls.hpp"
#include "browser_provider/locator/element_actions_service/locator_element_actions.hpp"
#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"
#include "browser_provider/page_operations/type_text/page_operations_text_typing.hpp"
#include "browser_provider/page_actions/locator_query/locator_query_call.hpp"
#include "browser_provider/page_operations/owner/page_operations_owner.hpp"
#include "browser_provider/page_operations/pointer_click/page_pointer_clicker.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "browser_provider/service/element_calls/dom_element_calls.hpp"
#include "browser_provider/service/element_calls/set_checked_call.hpp"
#include "browser_provider/service/element_calls/text_typing_call.hpp"
#include "browser_provider/service/history_calls/history_search_call.hpp"
#include "browser_provider/service/session_group_calls/session_group_operations_call.hpp"
#include "browser_provider/service/session_group_calls/session_group_storage_call.hpp"
#include "browser_provider/service/tabs/new_tab_call.hpp"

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
  const auto closedTabs = addPerTabOwners(subsystems);
  subsystems.owners[BrowserCallOwnerName::sessionGroupStorage] = std::make_shared<SessionGroupStorageCall>(
      SessionGroupStorageCall::storageFromEnvironment(settings.environment.value_or(platform::Environment::of({}))));
  subsystems.owners[BrowserCallOwnerName::sessionGroups] = std::make_shared<SessionGroupOperationsCall>();
  subsystems.owners[BrowserCallOwnerName::history] = std::make_shared<HistorySearchCall>();
  const auto elementActions = std::make_shared<LocatorElementActions>();
  subsystems.owners[BrowserCallOwnerName::domElements] = std::make_shared<DOMElementCalls>(elementActions);
  subsystems.owners[BrowserCallOwnerName::textTyping] = std::make_shared<TextTypingCall>(elementActions);
  subsystems.owners[BrowserCallOwnerName::setChecked] = std::make_shared<SetCheckedCall>(elementActions);
  // The service makes its waits when it is built; the uploads reach them from then on.
  const auto waits = std::make_shared<std::weak_ptr<BrowserDeferredWaits>>();
  const auto clock = std::make_shared<foundation::SystemClock>();
  subsystems.owners[BrowserCallOwnerName::newTab] = std::make_shared<NewTabCall>(clock);
  subsystems.owners[BrowserCallOwnerName::pageActionDispatch] = std::make_shared<PageActionDispatch>(
      pageActionEntries(PageActionServices{clock, elementActions, [closedTabs] { return closedTabs->clipboardBridges; },
                                           [waits] { return waits->lock(); }, settings.developmentFileUploadsEnabled}));
  const auto contentExports = std::make_shared<ContentExportCalls>(
      clock, ContentExportPlaces{BrowserExportSites::production(),
                                 platform::ApplicationLocations(
                                     settings.environment.value_or(platform::Environment::process()))});
  subsystems.owners[BrowserCallOwnerName::pageSnapshots] = contentExports;
  subsystems.owners[BrowserCallOwnerName::locatorEngine] = std::make_shared<LocatorQueryCall>(clock, contentExports);
  subsystems.owners[BrowserCallOwnerName::accessibility] = makeAccessibilityOwner(AccessibilityServices{clock});
  closedTabs->tabStateOwners.push_back(subsystems.owners[BrowserCallOwnerName::accessibility]);
  const auto pageOperations = std::make_shared<PageOperationsOwner>(clock);
  subsystems.owners[BrowserCallOwnerName::pageOperations] = pageOperations;
  subsystems.historyReading = pageOperations;
  auto targeting = makeSourceTargetResolution(settings, settings.applicationIdentityCheck,
                                              settings.environment.value_or(platform::Environment::of({})));
  subsystems.connectionPreparation = targeting;
  subsystems.owners[BrowserCallOwnerName::connectionTargeting] = targeting;
  auto service = std::make_shared<ConnectedBrowserService>(
      browserServiceConfiguration(settings, std::move(signingTeamIdentifier)), std::move(subsystems));
  targeting->attach(service->connectionCache());
  *waits = service->deferredWaits();
  elementActions->attach(service->connectionCache().brokerClient());
  elementActions->attach(pageOperationsTextTyping());
  elementActions->attach(DOMReferencePointClicker(&CorvaneZurireviPagePointerClicker::clickPoint));
  pageOperations->attach(service->connectionCache().brokerClient());
  return service;
}

}  // namespace browser_provider
