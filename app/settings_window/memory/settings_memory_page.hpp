#pragma once
// The memory page's state and actions over the memory settings handle: the personal instructions section
// above, the reloads (when shown, on each return to the application, when the agent runtime becomes
// ready), the two switches, the reset behind its confirmation and the help link, with their analytics.
// The view draws `content()` and calls the actions; every change of the page or the handle tells the
// observers. Main thread only. Tasks of the switches, the reset and the refreshes run to their end and
// log their outcome also when the page has gone. Made with std::make_shared.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/extensions/memory/agent_memory_settings_handle.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"
#include "app/settings_window/instructions/settings_instructions_section.hpp"
#include "app/settings_window/memory/settings_memory_content.hpp"

namespace wayfern {

// The path of the help page on memories, below the product's documentation address.
inline constexpr std::string_view kSettingsMemoryHelpPath = "/docs/customization/memories";

class SettingsMemoryPage : public std::enable_shared_from_this<SettingsMemoryPage> {
 public:
  struct Dependencies {
    std::shared_ptr<AgentMemorySettingsHandle> handle;
    boost::asio::any_io_executor mainExecutor;
    SettingsOpenURL openURL;
    AgentRuntimeLaunchState launchState;  // the application model's at the page's creation
    std::string runtimeDocumentationURL;  // the instructions' help; without a trailing slash
    std::string documentationURL;         // the memories' help; without a trailing slash
  };

  explicit SettingsMemoryPage(Dependencies dependencies);
  ~SettingsMemoryPage();
  SettingsMemoryPage(const SettingsMemoryPage&) = delete;
  SettingsMemoryPage& operator=(const SettingsMemoryPage&) = delete;

  const std::shared_ptr<SettingsInstructionsSection>& instructions() const { return instructions_; }
  SettingsMemoryContent content() const;
  // The reset confirmation shows while this holds.
  bool showsResetConfirmation() const { return showsResetConfirmation_; }

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // The task of the page being shown: the view owns it and cancels it when the page goes away.
  boost::asio::awaitable<void> shown();
  // The application became active again.
  void applicationBecameActive();
  // Every change of the application model's launch state; becoming ready reloads the settings.
  void setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state);
  // The launch state the page was shown in, where it is known only after the page was made (the
  // application model answers on its own context): taken as it is, without a reload.
  void adoptInitialLaunchState(const AgentRuntimeLaunchState& state) { observers_.assign(launchState_, state); }

  // The refresh buttons of the load-failure and update-failure cards.
  void refresh();
  void setMemoriesEnabled(bool enabled);
  void setAllowsExternalContext(bool allowed);
  void requestReset();
  void cancelReset();
  void confirmReset();
  void openHelp();

 private:
  void startRefresh();
  void change(AgentMemorySettingsOperation operation, bool enabled);

  const std::shared_ptr<AgentMemorySettingsHandle> handle_;
  const boost::asio::any_io_executor mainExecutor_;
  const SettingsOpenURL openURL_;
  const std::string helpURL_;
  const std::shared_ptr<SettingsInstructionsSection> instructions_;
  AgentRuntimeLaunchState launchState_;
  bool showsResetConfirmation_ = false;
  foundation::ObserverList observers_;
  std::uint64_t handleObservation_ = 0;
  std::uint64_t instructionsObservation_ = 0;
};

}  // namespace wayfern
