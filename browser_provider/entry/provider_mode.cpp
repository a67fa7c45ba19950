#include "browser_provider/entry/provider_mode.hpp"

namespace browser_provider {

std::optional<BrowserProviderModeSelection> selectBrowserProviderMode(std::span<const std::string> arguments) {
  if (!arguments.empty() && arguments.front() == "--development-window-context-v1") {
    return BrowserProviderModeSelection{BrowserProviderMode::developmentWindowContext,
                                        {arguments.begin() + 1, arguments.end()}};
  }
  if (arguments.empty()) return BrowserProviderModeSelection{BrowserProviderMode::mcpServer, {}};
  if (arguments.size() != 1) return std::nullopt;
  const std::string& word = arguments.front();
  if (word == "--companion-browser-preflight-v1") return BrowserProviderModeSelection{BrowserProviderMode::companionPreflight, {}};
  if (word == "--browser-connection-broker-v1") return BrowserProviderModeSelection{BrowserProviderMode::connectionBroker, {}};
  if (word == "--browser-program-worker-v1") return BrowserProviderModeSelection{BrowserProviderMode::programWorker, {}};
  return std::nullopt;
}

}  // namespace browser_provider
