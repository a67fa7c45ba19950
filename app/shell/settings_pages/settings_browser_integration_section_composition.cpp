#include "app/shell/settings_pages/settings_browser_integration_section_composition.hpp"

#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"
#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/settings_window/browser_integration/settings_browser_integration_view.hpp"
#include "app/shell/composition/application_composition.hpp"

namespace wayfern {

namespace {

// The opener and the context live in this frame while the scheduler runs the navigation.
boost::asio::awaitable<BrowserSetupResult> openStoreInGoogleChrome(foundation::Clock& clock,
                                                                   foundation::BlockingExecutor& blocking,
                                                                   ConversationBrowserStoreOpenContext context) {
  auto opener = std::make_shared<MacOSConversationBrowserStoreOpener>(
      clock, MacOSConversationBrowserStoreOpener::Options{
                 .extensionStoreIdentifier = CorvaneZurireviExtensionIdentifiers::ofBuild().production,
                 .blocking = &blocking});
  ConversationBrowserStoreNavigationScheduler::Navigation navigation = [opener, context] {
    return opener->open({ConversationBrowserStoreOpenTarget::GoogleChrome{}}, context);
  };
  auto& scheduler = ConversationBrowserStoreNavigationScheduler::shared(clock);
  co_return co_await scheduler.runNavigation(std::move(context), std::move(navigation));
}

}  // namespace

SettingsPageContent makeSettingsBrowserIntegrationSection(ApplicationComposition& composition,
                                                          WayfernLanguage language) {
  auto& clock = composition.clock();
  auto& blocking = composition.blocking();
  auto section = std::make_shared<SettingsBrowserIntegrationSection>(
      SettingsBrowserIntegrationSection::Dependencies{.handle = composition.appModel()->corvaneZurireviBrowserIntegration(),
                                                      .mainExecutor = GLibMainContextExecutor{},
                                                      .openStore =
                                                          [&clock, &blocking](ConversationBrowserStoreOpenContext context) {
                                                            return openStoreInGoogleChrome(clock, blocking,
                                                                                           std::move(context));
                                                          },
                                                      .clock = &clock});
  auto view = std::make_shared<SettingsCorvaneZurireviBrowserIntegrationView>(std::move(section), language);
  GtkWidget* widget = view->widget();
  return {widget, std::move(view)};
}

}  // namespace wayfern
