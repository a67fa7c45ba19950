#pragma once
// The application's steps of the office tools preparation, from the application model's strand: the
// launch step each time the agent runtime has started (the handle starts a run the first time only),
// and the termination's stop. The handle lives on its own main context; every step is handed over there.
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace wayfern {

class AgentExtensionSettingsHandle;
class OfficeToolsInstallationHandle;

class OfficeToolsLaunch {
 public:
  OfficeToolsLaunch(std::shared_ptr<OfficeToolsInstallationHandle> officeTools,
                    std::shared_ptr<AgentExtensionSettingsHandle> extensions);

  // Any thread.
  void agentRuntimeStarted() const;
  void beginStopping() const;
  // Waits for a run still under way; its failure is of no interest to the termination.
  boost::asio::awaitable<void> stop() const;

 private:
  std::shared_ptr<OfficeToolsInstallationHandle> officeTools_;
  std::shared_ptr<AgentExtensionSettingsHandle> extensions_;
};

}  // namespace wayfern
