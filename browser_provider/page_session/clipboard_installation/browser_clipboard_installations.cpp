#include "browser_provider/page_session/clipboard_installation/browser_clipboard_installations.hpp"

namespace browser_provider {
namespace {

constexpr std::int64_t kLargestExactPageInteger = 9'007'199'254'740'991;

std::unexpected<BrowserProgramFailure> invalidContext() {
  return std::unexpected(
      BrowserProgramFailure::zurireviResponseInvalid("clipboard.bindingCalled", "unregistered-or-invalid-binding-context"));
}

const foundation::JsonArray* bindingCallArguments(const foundation::JsonObject& message) {
  const auto ns = message.find("namespace");
  const auto event = message.find("event");
  const auto args = message.find("args");
  if (ns == message.end() || ns->second != foundation::Json("debugger") || event == message.end() ||
      event->second != foundation::Json("onEvent") || args == message.end()) {
    return nullptr;
  }
  const auto* arguments = args->second.ifArray();
  if (arguments == nullptr || arguments->size() != 3 || (*arguments)[1] != foundation::Json("Runtime.bindingCalled") ||
      (*arguments)[2].findString("name") == nullptr) {
    return nullptr;
  }
  return arguments;
}

// The page sees a failure as its case name and its text: workerProtocolViolation("Unsupported …").
std::string pageFailureText(const BrowserProgramFailure& failure) {
  std::string text(foundation::caseName(failure.kind()));
  if (const auto* payload = std::get_if<std::string>(&failure.payload())) {
    text += "(" + encodedData(foundation::Json(*payload)).value_or("\"\"") + ")";
  }
  return text;
}

std::expected<foundation::JsonObject, BrowserProgramFailure> performed(
    const BrowserClipboardNativeInstallation& installation, const foundation::JsonObject& call) {
  const auto* operation = call.contains("operation") ? call.at("operation").ifString() : nullptr;
  if (operation != nullptr && *operation == "read") {
    auto items = installation.read();
    if (!items) return std::unexpected(std::move(items).error());
    return foundation::JsonObject{{"items", std::move(*items)}};
  }
  if (operation != nullptr && *operation == "write") {
    const auto items = call.find("items");
    if (items == call.end() || items->second.ifArray() == nullptr) {
      return std::unexpected(BrowserProgramFailure::workerProtocolViolation("Clipboard write requires items"));
    }
    if (auto written = installation.write(items->second); !written) return std::unexpected(std::move(written).error());
    return foundation::JsonObject{};
  }
  return std::unexpected(BrowserProgramFailure::workerProtocolViolation("Unsupported clipboard operation"));
}

}  // namespace

std::expected<void, BrowserProgramFailure> BrowserClipboardInstallations::install(
    BrowserClipboardNativeInstallation installation) {
  if (installation.bridgeSession.empty() || installation.bindingName.empty() || installation.tabID < 1 ||
      installation.contextID < 1 || installations_.size() >= kMaximumInstallations ||
      installations_.contains(installation.bindingName)) {
    return std::unexpected(
        BrowserProgramFailure::workerProtocolViolation("clipboard installation identity invalid or duplicate"));
  }
  auto name = installation.bindingName;
  installations_.emplace(std::move(name), std::move(installation));
  return {};
}

std::expected<void, BrowserProgramFailure> BrowserClipboardInstallations::uninstall(
    std::string_view bridgeSession, std::string_view bindingName, std::int64_t tabID,
    const BrowserClipboardResponseLedger& ledger) {
  const auto found = installations_.find(bindingName);
  if (found == installations_.end() || found->second.bridgeSession != bridgeSession || found->second.tabID != tabID) {
    return {};
  }
  if (!ledger.entriesMatching(bridgeSession, bindingName, tabID).empty()) {
    return std::unexpected(
        BrowserProgramFailure::zurireviResponseInvalid("clipboard.unregister", "pending-dispatched-response-outcome-unknown"));
  }
  installations_.erase(found);
  return {};
}

std::vector<BrowserClipboardResponseLedger::Entry> BrowserClipboardInstallations::removeOfEndedClient(
    std::string_view bridgeSession, std::string_view bindingName, std::int64_t tabID,
    const BrowserClipboardResponseLedger& ledger) {
  const auto found = installations_.find(bindingName);
  if (found != installations_.end() && found->second.bridgeSession == bridgeSession && found->second.tabID == tabID) {
    installations_.erase(found);
  }
  return ledger.entriesMatching(bridgeSession, bindingName, tabID);
}

void BrowserClipboardInstallations::remove(std::string_view bindingName) {
  if (const auto found = installations_.find(bindingName); found != installations_.end()) installations_.erase(found);
}

const BrowserClipboardNativeInstallation* BrowserClipboardInstallations::find(std::string_view bindingName) const {
  const auto found = installations_.find(bindingName);
  return found == installations_.end() ? nullptr : &found->second;
}

const BrowserClipboardNativeInstallation* BrowserClipboardInstallations::calledInstallation(
    const foundation::JsonObject& message) const {
  const auto* arguments = bindingCallArguments(message);
  return arguments == nullptr ? nullptr : find(*(*arguments)[2].findString("name"));
}

std::expected<ClipboardBindingCall, BrowserProgramFailure> checkClipboardBindingCall(
    const foundation::JsonObject& message, const BrowserClipboardNativeInstallation& installation,
    const ClipboardSubscriptionCheck& subscriptionCovers) {
  const auto* arguments = bindingCallArguments(message);
  if (arguments == nullptr) return invalidContext();
  const auto* source = (*arguments)[0].ifObject();
  if (source == nullptr || source->contains("sessionId") || source->contains("targetId") || !source->contains("tabId") ||
      integerValue(source->at("tabId")) != installation.tabID) {
    return invalidContext();
  }
  const auto subscription = message.find("subscriptionId");
  if (subscription == message.end() || subscription->second.ifString() == nullptr ||
      !subscriptionCovers(*subscription->second.ifString(), installation.tabID)) {
    return invalidContext();
  }
  const auto& parameters = (*arguments)[2];
  const auto* context = parameters.find("executionContextId");
  const auto contextID = context != nullptr ? integerValue(*context) : std::nullopt;
  const auto* payload = parameters.findString("payload");
  if (!contextID || *contextID < 1 || payload == nullptr) return invalidContext();
  return ClipboardBindingCall{&installation, *contextID, *payload};
}

bool isAnsweredContext(const ClipboardBindingCall& call) {
  return call.installation != nullptr && call.contextID == call.installation->contextID;
}

std::optional<foundation::JsonObject> clipboardAnswer(const BrowserClipboardNativeInstallation& installation,
                                                      std::string_view payload) {
  const auto call = decodeBrowserProgramJSON(payload);
  const auto* object = call ? call->ifObject() : nullptr;
  const auto id = object != nullptr && object->contains("id") ? integerValue(object->at("id")) : std::nullopt;
  if (!id || *id > kLargestExactPageInteger || *id < -kLargestExactPageInteger) return std::nullopt;
  auto outcome = performed(installation, *object);
  foundation::JsonObject answer = outcome ? std::move(*outcome) : foundation::JsonObject{};
  answer["id"] = *id;
  answer["ok"] = outcome.has_value();
  if (!outcome) answer["error"] = pageFailureText(outcome.error());
  return answer;
}

std::string clipboardDeliveryExpression(const foundation::JsonObject& answer) {
  const auto text = encodedData(foundation::Json(answer)).value_or("null");
  return "globalThis.__dursaBarClipboardBridge?.respond(" + encodedData(foundation::Json(text)).value_or("\"\"") + ")";
}

foundation::JsonArray clipboardDeliveryArguments(std::int64_t tabID, std::int64_t contextID,
                                                 std::string_view expression) {
  return {foundation::JsonObject{{"tabId", tabID}}, "Runtime.evaluate",
          foundation::JsonObject{{"contextId", contextID}, {"expression", expression}, {"returnByValue", true}}};
}

bool isDeliveredClipboardAnswer(const foundation::Json& result) {
  const auto* object = result.ifObject();
  if (object == nullptr || object->contains("exceptionDetails")) return false;
  const auto* inner = result.find("result");
  const auto* type = inner != nullptr && inner->ifObject() != nullptr ? inner->findString("type") : nullptr;
  return type != nullptr && *type == "undefined";
}

}  // namespace browser_provider
