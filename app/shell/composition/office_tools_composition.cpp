#include "app/shell/composition/office_tools_composition.hpp"

#include <glib.h>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/office_tools/download/network_path_monitor.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download_route.hpp"
#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/installer/macos_office_tools_installer.hpp"
#include "app/agent_tools/office_tools/registration/office_plugin_registration.hpp"
#include "app/agent_tools/office_tools/tool/office_tools_dynamic_tool_dispatcher.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"
#include "app/agent_tools/failure_reporting/office_tools_failure_reporting.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "platform/application_locations.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

namespace {

// The installer over the cache root in the data home, the build's release settings and the real download;
// fails with what is missing.
OfficeToolsInstallationHandle::MakeInstaller makeInstaller(OfficeToolsInstallerParts parts) {
  // Read while composing: a test build's settings are a file, and the installer is made on the main thread.
  return [parts = std::move(parts), settings = officeToolsReleaseSettings()]()
             -> std::expected<OfficeToolsInstallationHandle::Installer, std::string> {
    auto root = defaultOfficeToolsRoot(*parts.locations);
    if (!root) return std::unexpected(root.error().describe());
    auto fonts = userFontFolder(*parts.locations);
    if (!fonts) return std::unexpected(fonts.error().describe());
    if (!settings) return std::unexpected(settings.error());
    auto profile = officeToolsDownloadProfile();
    if (!profile) return std::unexpected(std::move(profile.error()));
    auto download = std::make_shared<OfficeToolsDownload>(parts.transfers->multi(), std::move(*profile), *parts.clock);
    // The download reads through the transfer thread's handle: it keeps the thread.
    MacOSOfficeToolsInstaller::ArchiveDownload fetch = [download, transfers = parts.transfers](
                                                           std::string url, std::filesystem::path destination,
                                                           MacOSOfficeToolsInstaller::ProgressReport progress,
                                                           MacOSOfficeToolsInstaller::DownloadNetworkWait wait) {
      return download->downloadArchive(std::move(url), std::move(destination), std::move(progress), std::move(wait));
    };
    OfficeToolsInstallLock::NetworkWait network = [clock = parts.clock] { return waitForNetworkPath(*clock); };
    auto installer = std::make_shared<MacOSOfficeToolsInstaller>(
        parts.executor, *parts.clock, *parts.blocking,
        MacOSOfficeToolsInstaller::Configuration{.root = std::move(*root),
                                                 .settings = *settings,
                                                 .archiveURL = officeToolsArchiveURL(),
                                                 .download = std::move(fetch),
                                                 .awaitNetwork = std::move(network),
                                                 .resources = {parts.resources, std::move(*fonts)}});
    return [installer](OfficeToolsInstallationHandle::ProgressSink progress) {
      return installer->install(std::move(progress));
    };
  };
}

}  // namespace

std::shared_ptr<OfficeToolsInstallationHandle> composeOfficeToolsInstallation(
    const std::shared_ptr<AgentExtensionSettingsHandle>& extensions, OfficeToolsDynamicToolDispatcher& tool,
    OfficeToolsInstallerParts installer) {
  auto handle = std::make_shared<OfficeToolsInstallationHandle>(OfficeToolsInstallationHandle::Dependencies{
      .mainExecutor = GLibMainContextExecutor{},
      .makeInstaller = makeInstaller(std::move(installer)),
      .registerPlugin = registerOfficePlugin,
      .reportFailure = [](const OfficeToolsInstallationFailure& failure) {
        platform::SystemLog::process().write("office_tools_install failed: " + failure.detailText());
        reportOfficeToolsInstallationFailure(failure);
      }});
  tool.connect(extensions);
  if (extensions) extensions->offerOfficeTools(handle);
  return handle;
}

void endOfficeToolsInstallation(OfficeToolsInstallationHandle& handle) {
  handle.beginStopping();
  while (handle.hasTask()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace wayfern
