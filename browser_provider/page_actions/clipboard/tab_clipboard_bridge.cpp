#include "browser_provider/page_actions/clipboard/tab_clipboard_bridge.hpp"

#include <limits>

#include "browser_provider/page_actions/frame/page_action_frame.hpp"

namespace browser_provider {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;

bool namesTab(const foundation::Json& answer, std::int64_t tabID) {
  const auto* id = answer.ifObject() != nullptr ? answer.find("id") : nullptr;
  if (id == nullptr) return false;
  if (const auto* signedID = id->ifInteger()) return *signedID == tabID;
  if (const auto* unsignedID = id->ifUnsignedInteger()) {
    return *unsignedID <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
           static_cast<std::int64_t>(*unsignedID) == tabID;
  }
  return false;
}

}  // namespace

std::expected<std::shared_ptr<CorvaneZurireviPersistentClipboardBridge>, BrowserProgramFailure> ensureClipboardBridge(
    PersistentClipboardBridgeTable& bridges, const BrowserPageTarget& target, BrowserConnectionAcquiring& connections) {
  auto connection = acquireTargetConnection(connections, target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto answer = connections.brokerClient().request(
      "connection.call", BrowserConnectionBrokerTarget{target.browserInstanceID, target.connectionID},
      JsonObject{{"namespace", "tabs"},
                 {"method", "get"},
                 {"arguments", JsonArray{target.tabID}},
                 {"resultContract", "required"},
                 {"interruptMethods", JsonArray{}},
                 {"preserveConnectionOnResponseSilence", false}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!namesTab(*answer, target.tabID)) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid("tabs.get", "clipboard-tab-identity-invalid"));
  }
  return bridges.ensure(target, *connection);
}

bool isUsableClipboardBridge(CorvaneZurireviPersistentClipboardBridge& bridge) {
  if (bridge.closed()) return false;
  const auto live = bridge.connection()->isLive();
  return live && *live;
}

}  // namespace browser_provider
