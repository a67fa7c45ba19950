#include "app/shell/model/office_tools_launch.hpp"

#include <boost/asio/post.hpp>

#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "foundation/concurrency/forwarded_call.hpp"

namespace wayfern {

OfficeToolsLaunch::OfficeToolsLaunch(std::shared_ptr<OfficeToolsInstallationHandle> officeTools,
                                     std::shared_ptr<AgentExtensionSettingsHandle> extensions)
    : officeTools_(std::move(officeTools)), extensions_(std::move(extensions)) {}

void OfficeToolsLaunch::agentRuntimeStarted() const {
  // Held weakly: a request still queued when the composition has gone must not be what releases it there.
  boost::asio::post(officeTools_->mainExecutor(),
                    [officeTools = std::weak_ptr(officeTools_), extensions = std::weak_ptr(extensions_)] {
                      const auto handle = officeTools.lock();
                      if (auto settings = extensions.lock(); handle && settings)
                        handle->agentRuntimeStarted(std::move(settings));
                    });
}

void OfficeToolsLaunch::beginStopping() const {
  boost::asio::post(officeTools_->mainExecutor(), [officeTools = std::weak_ptr(officeTools_)] {
    if (const auto handle = officeTools.lock()) handle->beginStopping();
  });
}

boost::asio::awaitable<void> OfficeToolsLaunch::stop() const {
  auto stopping = foundation::awaitOn(officeTools_->mainExecutor(), officeTools_->stop());
  (void)co_await std::move(stopping);
}

}  // namespace wayfern
