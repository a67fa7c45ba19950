#pragma once
// For tests: the backend node id of the first element `selector` selects in a tab's top document, as a
// page snapshot would have recorded it.
#include <cstdint>
#include <expected>
#include <string>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider::testing {

inline std::expected<std::int64_t, BrowserProgramFailure> backendNodeOf(CorvaneZurireviDebuggerPageSession& session,
                                                                        const std::string& selector) {
  auto document = session.sendCommand("DOM.getDocument", foundation::JsonObject{{"depth", 0}});
  if (!document) return std::unexpected(document.error());
  auto node = session.sendCommand(
      "DOM.querySelector",
      foundation::JsonObject{{"nodeId", *document->find("root")->find("nodeId")}, {"selector", selector}});
  if (!node) return std::unexpected(node.error());
  auto described = session.sendCommand("DOM.describeNode", foundation::JsonObject{{"nodeId", *node->find("nodeId")}});
  if (!described) return std::unexpected(described.error());
  const auto* backend = described->find("node") != nullptr ? described->find("node")->find("backendNodeId") : nullptr;
  if (backend == nullptr || backend->ifInteger() == nullptr) {
    return std::unexpected(BrowserProgramFailure::stalePageReference("test-helper-no-node " + selector));
  }
  return *backend->ifInteger();
}

}  // namespace browser_provider::testing
