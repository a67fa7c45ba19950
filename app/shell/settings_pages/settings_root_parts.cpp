#include "app/shell/settings_pages/settings_root_parts.hpp"

#include <boost/asio/cancellation_signal.hpp>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"
#include "app/shell/model/app_model.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"

namespace wayfern {

SettingsPageContent makeSettingsRuntimeBanner(const std::shared_ptr<AppModel>& model, WayfernLanguage language) {
  auto banner = std::make_shared<AgentRuntimeRecoveryView>(
      model->agentRuntime(), model->strand(),
      [model]() -> boost::asio::awaitable<AgentRuntimeRecoveryView::RecoveryRequestHandler> {
        co_return co_await model->recoveryRequestHandler();
      });
  banner->setLanguage(language);
  return SettingsPageContent{banner->widget(), banner};
}

std::shared_ptr<void> startSettingsExtensionRefresh(const std::shared_ptr<AgentExtensionSettingsHandle>& handle) {
  if (!handle) return nullptr;
  auto cancellation = std::make_shared<boost::asio::cancellation_signal>();
  // The task keeps the signal whose slot it listens on.
  auto refresh = [](std::shared_ptr<AgentExtensionSettingsHandle> extensions,
                    std::shared_ptr<boost::asio::cancellation_signal>) -> boost::asio::awaitable<void> {
    co_await extensions->refresh(false);
  };
  foundation::spawnTask(GLibMainContextExecutor{}, refresh(handle, cancellation), "settings extension refresh",
                        cancellation->slot());
  return std::shared_ptr<void>(nullptr,
                               [cancellation](void*) { cancellation->emit(boost::asio::cancellation_type::terminal); });
}

}  // namespace wayfern
