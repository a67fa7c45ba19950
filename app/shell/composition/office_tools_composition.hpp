#pragma once
// The application's office tools: the preparation handle on the GLib main context, beside the extension
// settings it registers the plugin through, and the agent's tool connected to both.
#include <filesystem>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

namespace foundation {
class BlockingExecutor;
class Clock;
}  // namespace foundation

namespace platform {
class ApplicationLocations;
}

namespace platform::http {
class HttpTransferThread;
}

namespace wayfern {

class AgentExtensionSettingsHandle;
class OfficeToolsDynamicToolDispatcher;
class OfficeToolsInstallationHandle;

// What the installer service is made with, on its first use.
struct OfficeToolsInstallerParts {
  boost::asio::any_io_executor executor;  // where its strand runs
  foundation::Clock* clock = nullptr;               // outlives the handle
  foundation::BlockingExecutor* blocking = nullptr;  // outlives the handle
  std::shared_ptr<platform::http::HttpTransferThread> transfers;
  std::filesystem::path resources;  // the application's resource folder
  // The data home the cache root and the user's fonts are in; outlives the handle.
  const platform::ApplicationLocations* locations = nullptr;
};

std::shared_ptr<OfficeToolsInstallationHandle> composeOfficeToolsInstallation(
    const std::shared_ptr<AgentExtensionSettingsHandle>& extensions, OfficeToolsDynamicToolDispatcher& tool,
    OfficeToolsInstallerParts installer);

// Before the parts the installer was made with go: no later run starts and a run still under way has
// ended, so nothing of the composition is used or released on the main context afterwards. On the main
// thread, outside the loop's dispatch; it turns the GLib main context while it waits.
void endOfficeToolsInstallation(OfficeToolsInstallationHandle& handle);

}  // namespace wayfern
