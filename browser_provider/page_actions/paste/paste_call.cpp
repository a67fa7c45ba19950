#include "browser_provider/page_actions/paste/paste_call.hpp"

#include "browser_provider/approvals/action_approval/approval_text.hpp"
#include "browser_provider/page_actions/clipboard/tab_clipboard_bridge.hpp"
#include "browser_provider/page_actions/frame/page_action_frame.hpp"
#include "browser_provider/page_session/clipboard/clipboard_items.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/broker_connection/broker_page_session_connection.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/crypto/sha256.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Bridge = CorvaneZurireviPersistentClipboardBridge;

Failure fieldsInvalid() { return Failure::workerProtocolViolation("paste fields invalid"); }

// The tab's bridge open for this call. A bridge installed in an earlier document of the tab cannot be opened
// for the new one: it is replaced once.
std::expected<std::shared_ptr<Bridge>, Failure> openedBridge(
    PersistentClipboardBridgeTable& bridges, const BrowserPageTarget& target, BrowserConnectionAcquiring& connections,
    const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection) {
  std::optional<Failure> refused;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto bridge = ensureClipboardBridge(bridges, target, connections);
    if (!bridge) return std::unexpected(std::move(bridge.error()));
    if (!isUsableClipboardBridge(**bridge)) return std::unexpected(Failure::bridgeDisconnected());
    auto opened = (*bridge)->openForCall(connection, std::chrono::steady_clock::now() + Bridge::kProbeTime);
    if (opened) return std::move(*bridge);
    refused = std::move(opened.error());
    (void)(*bridge)->uninstall(false);
  }
  return std::unexpected(std::move(*refused));
}

}  // namespace

std::expected<BrowserPagePasteRequest, BrowserProgramFailure> decodePasteArguments(
    const BrowserProgramJSONValue& arguments) {
  const auto* object = arguments.ifObject();
  if (object == nullptr || object->size() != 3) return std::unexpected(fieldsInvalid());
  const auto* target = arguments.find("target");
  const auto* items = arguments.find("clipboardItems");
  const auto* richText = arguments.find("richTextFallback");
  if (target == nullptr || items == nullptr || richText == nullptr || richText->ifBool() == nullptr) {
    return std::unexpected(fieldsInvalid());
  }
  auto decodedTarget = decodePageTarget(*target, "page.paste");
  if (!decodedTarget) return std::unexpected(std::move(decodedTarget.error()));
  auto validItems = validateClipboardItems(*items);
  if (!validItems) return std::unexpected(std::move(validItems.error()));
  return BrowserPagePasteRequest{std::move(*decodedTarget), std::move(*validItems), *richText->ifBool()};
}

std::string pasteOperationDigest(const BrowserProgramJSONValue& arguments) {
  // Decoded arguments hold only finite numbers, which always encode.
  return sha256HexDigestString(foundation::sha256(encodedData(arguments).value_or("")));
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executePaste(PersistentClipboardBridgeTable& bridges,
                                                                           const foundation::Clock& clock,
                                                                           const BrowserOwnedCall& call) {
  auto request = decodePasteArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  if (call.invocation == nullptr) return std::unexpected(pageActionViolation("page.paste invocation missing"));
  auto connection = acquireTargetConnection(call.connections, request->target);
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto bridge = openedBridge(bridges, request->target, call.connections, *connection);
  if (!bridge) return std::unexpected(std::move(bridge.error()));

  const auto digest = pasteOperationDigest(call.arguments);
  BrokerPageSessionConnection pages(call.connections.brokerClient(), **connection);
  CorvaneZurireviDebuggerPageSession session(pages, clock, request->target, CorvaneZurireviPageOperation::select,
                                             clock.now() + kPasteTime);
  bool dispatched = false;
  auto pasted = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    return pasteIntoFocusedElement(prepared, *request, dispatched, *call.invocation, digest);
  });
  // The page's road to the clipboard closes with the call; a refusal there changes nothing the page got.
  (void)(*bridge)->closeAfterCall();
  if (!pasted && dispatched) {
    return std::unexpected(
        pasted.error().asOutcomeUnknownAfterDispatch(kPasteMethod, digest, request->target.jsonValue()));
  }
  return pasted;
}

}  // namespace browser_provider
