#include "app/browser_integration/owned_runtime/lifecycle/owned_browser_process_lifecycle_startup.hpp"

#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"

namespace wayfern {

std::expected<std::vector<std::pair<std::string, std::string>>, std::string> startOwnedBrowserProcessLifecycle(
    MacOSOwnedBrowserProcessLifecycleService& service, const std::filesystem::path& runtimeRoot) {
  auto endpoint = service.start(runtimeRoot);
  if (!endpoint) return std::unexpected("processLifecycleStartup." + endpoint.error().plainText());
  return std::vector<std::pair<std::string, std::string>>{
      {"CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET", std::move(endpoint->socketPath)},
      {"CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE", std::move(endpoint->nonce)}};
}

}  // namespace wayfern
