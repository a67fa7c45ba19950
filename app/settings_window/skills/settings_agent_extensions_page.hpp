#pragma once
// The skills and MCP servers page's state and actions over the extension settings handle: the first
// load when the page is shown, the page refresh of the page failure card, the skills refresh of the
// skills failure row and each skill's toggle, with their analytics. The view draws `content()` and
// calls the actions; every change of the handle or of the runtime's readiness tells the observers.
// Main thread only. The tasks the actions start run to their end also when the page has gone; the
// handle keeps the same work from starting twice. Made with std::make_shared.
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"
#include "app/settings_window/skills/settings_agent_extensions_content.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class SettingsAgentExtensionsPage : public std::enable_shared_from_this<SettingsAgentExtensionsPage> {
 public:
  struct Dependencies {
    std::shared_ptr<AgentExtensionSettingsHandle> handle;  // required; shared with the embedded sections
    boost::asio::any_io_executor mainExecutor;             // the handle's
    AgentRuntimeLaunchState launchState;  // the application model's at the page's creation
  };

  explicit SettingsAgentExtensionsPage(Dependencies dependencies);
  ~SettingsAgentExtensionsPage();
  SettingsAgentExtensionsPage(const SettingsAgentExtensionsPage&) = delete;
  SettingsAgentExtensionsPage& operator=(const SettingsAgentExtensionsPage&) = delete;

  const std::shared_ptr<AgentExtensionSettingsHandle>& handle() const { return handle_; }
  SettingsAgentExtensionsContent content() const;

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // The task of the page being shown: a refresh without a forced reload, only while nothing has been
  // loaded since the application started. `startShown` runs it until the returned token goes.
  boost::asio::awaitable<void> shown();
  std::shared_ptr<void> startShown();
  // Every change of the application model's launch state.
  void setAgentRuntimeLaunchState(const AgentRuntimeLaunchState& state);

  // The refresh button of the page failure card: logs, then a refresh forcing a reload.
  void refresh();
  // The refresh button of the skills failure row: the skills alone, not logged.
  void refreshSkills();
  // A skill's toggle switched to `enabled`: logs, then the change of the skill as the row shows it.
  void setSkillEnabled(const AgentExtensionSkill& skill, bool enabled);

 private:
  const std::shared_ptr<AgentExtensionSettingsHandle> handle_;
  const boost::asio::any_io_executor mainExecutor_;
  AgentRuntimeLaunchState launchState_;
  foundation::ObserverList observers_;
  std::uint64_t handleObservation_ = 0;
};

}  // namespace wayfern
