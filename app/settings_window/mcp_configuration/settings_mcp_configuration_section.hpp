#pragma once
// The MCP configuration section's state and actions: the model it keeps for its lifetime, the draft
// the editor sheet edits and the server whose deletion awaits confirmation. The view draws `content()`
// and calls the actions; every change of the section, its model or the handle tells the observers.
// Main thread only. Tasks the actions start belong to nobody: they run to their end, keep the model
// and the handle alive and touch the section only while it exists. Made with std::make_shared.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/settings_window/mcp_configuration/settings_mcp_configuration_model.hpp"
#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section_content.hpp"

namespace wayfern {

class SettingsMcpConfigurationSection : public std::enable_shared_from_this<SettingsMcpConfigurationSection> {
 public:
  SettingsMcpConfigurationSection(std::shared_ptr<AgentExtensionSettingsHandle> handle,
                                  boost::asio::any_io_executor mainExecutor);
  ~SettingsMcpConfigurationSection();
  SettingsMcpConfigurationSection(const SettingsMcpConfigurationSection&) = delete;
  SettingsMcpConfigurationSection& operator=(const SettingsMcpConfigurationSection&) = delete;

  const std::shared_ptr<SettingsMcpConfigurationModel>& model() const { return model_; }
  // The editor sheet is shown while a draft is set, keyed by its id.
  const std::optional<SettingsMcpConfigurationDraft>& draft() const { return draft_; }
  // The delete confirmation is shown while a server is set.
  const std::optional<AgentMcpConfiguredServer>& pendingDeletion() const { return pendingDeletion_; }
  SettingsMcpConfigurationSectionContent content() const;

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // The task of the section being shown: the view owns it and cancels it when the section goes away.
  boost::asio::awaitable<void> shown();

  void restart();
  void add();
  void edit(const AgentMcpConfiguredServer& server);
  void requestDeletion(const AgentMcpConfiguredServer& server);
  void confirmDeletion();
  // The dialog's presentation flag: false empties `pendingDeletion`, true does nothing.
  bool isDeletionPresented() const { return pendingDeletion_.has_value(); }
  void setDeletionPresented(bool presented);
  // The row's enabled switch: a save from the server's configuration with the new flag.
  void setEnabled(const AgentMcpConfiguredServer& server, bool enabled);
  // The editor's Save: closes the sheet only when the write was committed and is effective.
  boost::asio::awaitable<void> saveFromEditor(SettingsMcpConfigurationDraft draft);
  // The sheet closed by the editor itself.
  void dismissEditor();
  void refreshList();
  void refreshConfiguration();

 private:
  const std::shared_ptr<AgentExtensionSettingsHandle> handle_;
  const boost::asio::any_io_executor mainExecutor_;
  const std::shared_ptr<SettingsMcpConfigurationModel> model_;
  std::optional<SettingsMcpConfigurationDraft> draft_;
  std::optional<AgentMcpConfiguredServer> pendingDeletion_;
  foundation::ObserverList observers_;
  std::uint64_t modelObservation_ = 0;
  std::uint64_t handleObservation_ = 0;
};

}  // namespace wayfern
