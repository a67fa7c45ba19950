#pragma once
// The personal instructions section's state and actions over the instructions handle: Save (also the
// Control-S shortcut), Reload with the confirmation before unsaved edits are thrown away, and the help
// link, each with its analytics. The view draws `content()` and calls the actions; every change of the
// section or the handle tells the observers. Main thread only. A started save or reload keeps the
// handle alive and runs to its end, also when the section has gone. Made with std::make_shared.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "app/agent_tools/extensions/personalization/agent_personalization_instructions_handle.hpp"
#include "app/settings_window/instructions/settings_instructions_content.hpp"

namespace wayfern {

// The environment's action that opens an address in the user's browser.
using SettingsOpenURL = std::function<void(const std::string& url)>;

// The path of the help page on instruction files, below the agent runtime's documentation address.
inline constexpr std::string_view kSettingsInstructionsHelpPath = "/vaded/guides/agents-md/";

class SettingsInstructionsSection : public std::enable_shared_from_this<SettingsInstructionsSection> {
 public:
  // `runtimeDocumentationURL`: the agent runtime's documentation address without a trailing slash.
  SettingsInstructionsSection(std::shared_ptr<AgentPersonalizationInstructionsHandle> handle,
                              boost::asio::any_io_executor mainExecutor, SettingsOpenURL openURL,
                              std::string runtimeDocumentationURL);
  ~SettingsInstructionsSection();
  SettingsInstructionsSection(const SettingsInstructionsSection&) = delete;
  SettingsInstructionsSection& operator=(const SettingsInstructionsSection&) = delete;

  const std::shared_ptr<AgentPersonalizationInstructionsHandle>& handle() const { return handle_; }
  SettingsInstructionsContent content() const { return SettingsInstructionsContent::make(*handle_, isSaving_); }
  // The discard confirmation shows while this holds.
  bool showsDiscardConfirmation() const { return showsDiscardConfirmation_; }

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // The editor's keystrokes.
  void setDraft(std::string draft) { handle_->setDraft(std::move(draft)); }
  // The Save button and Control-S: nothing while Save is disabled.
  void save();
  // The status row's Reload: asks first when there are unsaved edits.
  void reload();
  void cancelDiscard();
  void confirmDiscard();
  void openHelp();

 private:
  void startReload();

  const std::shared_ptr<AgentPersonalizationInstructionsHandle> handle_;
  const boost::asio::any_io_executor mainExecutor_;
  const SettingsOpenURL openURL_;
  const std::string helpURL_;
  bool showsDiscardConfirmation_ = false;
  bool isSaving_ = false;
  foundation::ObserverList observers_;
  std::uint64_t handleObservation_ = 0;
};

}  // namespace wayfern
