#include "app/shell/composition/browser_integration_composition.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"
#include "app/conversation/page_bridge/item_bridge/glib_main_context_executor.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "platform/application_package.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> composeBrowserIntegration(
    std::optional<CorvaneServiceEnvironment> environment, const platform::ApplicationPackage& package,
    const platform::ApplicationLocations& locations, foundation::Clock& clock) {
  return CorvaneZurireviBrowserIntegrationHandle::makeLive(
      environment,
      {.applicationPackage = package.root(),
       .locations = &locations,
       .identityCheck = std::make_shared<const MacOSVadedCodeSignatureValidator>(
           packagedVadedCodeSignatureValidator(package.resourcesDirectory())),
       .teamIdentifier = codeSigningTeamIdentifier(packagedCodeSigningPublicKey())},
      clock);
}

std::optional<std::string> browserIntegrationUnavailableReason(const CorvaneZurireviBrowserIntegrationHandle& handle) {
  const auto* failure = std::get_if<CorvaneZurireviBrowserIntegrationFailure>(&handle.access().value);
  if (!failure) return std::nullopt;
  return describeBrowserIntegrationFailure(*failure);
}

namespace {

// The handle is held by this frame until the refresh on the main context has ended.
boost::asio::awaitable<void> runStartupRefresh(std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle) {
  auto refresh = handle->performStartupRefresh();
  const GLibMainContextExecutor main;
  const auto report = co_await boost::asio::co_spawn(main, std::move(refresh), boost::asio::use_awaitable);
  std::string line = "browser_integration startup refresh:";
  for (const auto& [key, value] : report) line += " " + key + "=" + value;
  platform::SystemLog::process().write(line);
}

}  // namespace

std::function<boost::asio::awaitable<void>()> browserIntegrationStartupRefreshStep(
    std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handle) {
  return [handle = std::move(handle)] { return runStartupRefresh(handle); };
}

}  // namespace wayfern
