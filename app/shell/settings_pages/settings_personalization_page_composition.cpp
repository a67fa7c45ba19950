#include "app/shell/settings_pages/settings_personalization_page_composition.hpp"

#include <memory>

#include "app/conversation/desktop_services/url_opening/default_handler_launch.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/settings_window/memory/settings_memory_view.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

namespace {

// Where the agent runtime's documentation lives; the help pages' paths are the pages' own.
constexpr const char* kPersonalizationDocumentationURL = "https://developers.vaded.invalid";

// Hands the application model's launch states to the page on the main thread: the first is the state
// the page opened in, every later one a change.
class PersonalizationLaunchStates {
 public:
  explicit PersonalizationLaunchStates(std::shared_ptr<SettingsMemoryPage> page) : page_(std::move(page)) {}

  void deliver(const AgentRuntimeLaunchState& state) {
    if (first_) {
      first_ = false;
      page_->adoptInitialLaunchState(state);
      return;
    }
    page_->setAgentRuntimeLaunchState(state);
  }

 private:
  const std::shared_ptr<SettingsMemoryPage> page_;
  bool first_ = true;
};

// What the page's widgets call into; the view goes first, then what feeds the page, then the page.
struct PersonalizationPageParts {
  std::shared_ptr<SettingsMemoryPage> page;
  std::shared_ptr<PersonalizationLaunchStates> launchStates;
  // Ends the model's observer for the page when the page goes.
  AgentRuntimeLaunchStateObservation launchStateObservation;
  std::unique_ptr<SettingsMemoryView> view;
};

}  // namespace

SettingsPageContent makeSettingsPersonalizationPage(const SettingsPageContext& context) {
  ApplicationComposition& composition = *context.composition;
  const auto& handle = composition.appModel()->agentMemorySettings();
  if (!handle) return {};
  auto parts = std::make_shared<PersonalizationPageParts>();
  parts->page = std::make_shared<SettingsMemoryPage>(SettingsMemoryPage::Dependencies{
      .handle = handle,
      .mainExecutor = GLibMainContextExecutor{},
      .openURL = [](const std::string& url) { (void)launchDefaultHandler(url); },
      .launchState = AgentRuntimeLaunchState::notStarted(),
      .runtimeDocumentationURL = kPersonalizationDocumentationURL,
      .documentationURL = kPersonalizationDocumentationURL});
  parts->launchStates = std::make_shared<PersonalizationLaunchStates>(parts->page);
  // A state already on its way to the main context when the page goes finds nobody.
  composition.spawn(composition.appModel()->observeAgentRuntimeLaunchState(
      [states = std::weak_ptr(parts->launchStates)](const AgentRuntimeLaunchState& state) {
        platform::runOnMainContext([states, state] {
          if (const auto alive = states.lock()) alive->deliver(state);
        });
      },
      parts->launchStateObservation));
  parts->view = std::make_unique<SettingsMemoryView>(parts->page, GLibMainContextExecutor{}, context.language());
  GtkWidget* widget = parts->view->widget();
  return {widget, std::move(parts)};
}

}  // namespace wayfern
