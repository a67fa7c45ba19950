#pragma once
// The five roles of the provider's one executable, chosen by its exact command line.
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace browser_provider {

enum class BrowserProviderMode {
  mcpServer,                 // no arguments: the agent runtime's MCP server
  connectionBroker,          // "--browser-connection-broker-v1"
  programWorker,             // "--browser-program-worker-v1": one program, started by the MCP server
  companionPreflight,        // "--companion-browser-preflight-v1"
  developmentWindowContext,  // "--development-window-context-v1" and the command's own arguments
};

struct BrowserProviderModeSelection {
  BrowserProviderMode mode;
  std::vector<std::string> commandArguments;  // the development command's arguments; empty otherwise
  bool operator==(const BrowserProviderModeSelection&) const = default;
};

// `arguments` are those after the program path. Nothing when they match no mode: a mode word with
// anything after it is refused, except the development command's.
std::optional<BrowserProviderModeSelection> selectBrowserProviderMode(std::span<const std::string> arguments);

}  // namespace browser_provider
