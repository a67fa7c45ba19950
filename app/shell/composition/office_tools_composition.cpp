#include "app/shell/composition/office_tools_composition.hpp"

#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/registration/office_plugin_registration.hpp"
#include "app/agent_tools/office_tools/tool/office_tools_dynamic_tool_dispatcher.hpp"
#include "app/conversation/page_bridge/item_bridge/glib_main_context_executor.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

std::shared_ptr<OfficeToolsInstallationHandle> composeOfficeToolsInstallation(
    const std::shared_ptr<AgentExtensionSettingsHandle>& extensions, OfficeToolsDynamicToolDispatcher& tool) {
  auto handle = std::make_shared<OfficeToolsInstallationHandle>(OfficeToolsInstallationHandle::Dependencies{
      .mainExecutor = GLibMainContextExecutor{},
      .makeInstaller = OfficeToolsInstallationHandle::installerNotBuilt(),
      .registerPlugin = registerOfficePlugin,
      .reportFailure =
          [](const OfficeToolsInstallationFailure& failure) {
            platform::SystemLog::process().write("office_tools_install failed: " + failure.detailText());
          }});
  tool.connect(handle, extensions);
  return handle;
}

}  // namespace wayfern
