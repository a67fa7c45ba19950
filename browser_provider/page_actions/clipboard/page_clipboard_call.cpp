#include "browser_provider/page_actions/clipboard/page_clipboard_call.hpp"

#include <set>

#include "browser_provider/page_actions/clipboard/tab_clipboard_bridge.hpp"
#include "browser_provider/page_session/clipboard/clipboard_items.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

Failure fieldsInvalid() { return Failure::workerProtocolViolation("page.clipboard fields invalid"); }

Failure bridgeUnavailable() { return Failure::zurireviResponseInvalid("browser.page.clipboard", "bridge-unavailable"); }

bool hasExactly(const JsonObject& object, const std::set<std::string_view>& keys) {
  if (object.size() != keys.size()) return false;
  for (const auto& [key, value] : object) {
    if (!keys.contains(key)) return false;
  }
  return true;
}

}  // namespace

std::expected<PageClipboardRequest, BrowserProgramFailure> decodePageClipboardArguments(
    const BrowserProgramJSONValue& arguments) {
  const auto* object = arguments.ifObject();
  const auto* operationName = object != nullptr ? arguments.findString("operation") : nullptr;
  const auto operation =
      operationName != nullptr ? foundation::caseFromName<PageClipboardOperation>(*operationName) : std::nullopt;
  if (!operation) return std::unexpected(fieldsInvalid());
  const bool write = *operation == PageClipboardOperation::write;
  if (!hasExactly(*object, write ? std::set<std::string_view>{"operation", "target", "items"}
                                 : std::set<std::string_view>{"operation", "target"})) {
    return std::unexpected(fieldsInvalid());
  }
  auto target = decodePageTarget(*arguments.find("target"), "page.clipboard");
  if (!target) return std::unexpected(std::move(target.error()));
  PageClipboardRequest request{*operation, std::move(*target), nullptr};
  if (write) {
    auto items = validateClipboardItems(*arguments.find("items"));
    if (!items) return std::unexpected(std::move(items.error()));
    request.items = std::move(*items);
  }
  return request;
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> executePageClipboard(
    PersistentClipboardBridgeTable& bridges, const BrowserOwnedCall& call) {
  auto request = decodePageClipboardArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto bridge = ensureClipboardBridge(bridges, request->target, call.connections);
  if (!bridge) return std::unexpected(std::move(bridge.error()));
  BrowserProgramJSONValue items = nullptr;
  if (request->operation == PageClipboardOperation::write) {
    if (!isUsableClipboardBridge(**bridge)) return std::unexpected(bridgeUnavailable());
    if (auto written = (*bridge)->connection()->writeClipboard(request->items); !written) {
      return std::unexpected(std::move(written.error()));
    }
  } else {
    auto read = (*bridge)->readClipboard();
    if (!read) return std::unexpected(std::move(read.error()));
    items = std::move(*read);
  }
  return JsonObject{{"status", "succeeded"},      {"target", request->target.jsonValue()},
                    {"items", std::move(items)},  {"decisionRequired", false},
                    {"uncertainty", JsonArray{}}, {"availableNextSteps", JsonArray{}}};
}

}  // namespace browser_provider
