#include "browser_provider/service/observer_calls/dialog_response_rules.hpp"

#include <set>

#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Type = BrowserJavaScriptDialogType;
using Action = BrowserDialogResponseAction;

Failure responseViolation(std::string message) { return Failure::workerProtocolViolation(std::move(message)); }

Failure argumentsInvalid() { return responseViolation("browser.dialog.respond arguments invalid"); }

}  // namespace

std::expected<BrowserDialogResponseRequest, BrowserProgramFailure> decodeDialogResponseRequest(
    const foundation::Json& arguments) {
  static const std::set<std::string, std::less<>> kKeys{"target", "dialogId", "action", "promptText"};
  const auto* object = arguments.ifObject();
  if (object == nullptr) return std::unexpected(argumentsInvalid());
  for (const auto& [key, value] : *object) {
    if (!kKeys.contains(key)) return std::unexpected(argumentsInvalid());
  }
  const auto* target = arguments.find("target");
  const auto* dialogID = arguments.findString("dialogId");
  const auto* action = arguments.findString("action");
  if (target == nullptr || arguments.find("dialogId") == nullptr || arguments.find("action") == nullptr) {
    return std::unexpected(argumentsInvalid());
  }
  if (dialogID == nullptr || !foundation::Uuid::isLowercaseText(*dialogID)) return std::unexpected(argumentsInvalid());
  const auto decodedAction = action != nullptr ? foundation::caseFromName<Action>(*action) : std::nullopt;
  if (!decodedAction) return std::unexpected(argumentsInvalid());
  BrowserDialogResponseRequest request;
  request.dialogID = *dialogID;
  request.action = *decodedAction;
  if (const auto* promptText = arguments.find("promptText")) {
    const auto* text = promptText->ifString();
    if (text == nullptr || text->size() > kDialogPromptTextMaximumBytes) {
      return std::unexpected(responseViolation("browser.dialog.respond promptText invalid or oversized"));
    }
    request.promptText = *text;
  }
  auto decodedTarget = decodePageTarget(*target, "browser.dialog.respond");
  if (!decodedTarget) return std::unexpected(std::move(decodedTarget.error()));
  request.target = std::move(*decodedTarget);
  return request;
}

std::expected<void, BrowserProgramFailure> checkDialogResponseRules(const BrowserDialogResponseRequest& request,
                                                                    const BrowserActiveDialogHandle& handle) {
  if (!(request.target == handle.binding.target)) {
    return std::unexpected(Failure::browserDialogFailed(BrowserDialogFailureKind::bindingInvalid,
                                                        "dialog-target-mismatch", request.target.jsonValue(), false));
  }
  const bool accept = request.action == Action::accept;
  const bool text = request.promptText.has_value();
  switch (handle.binding.type) {
    case Type::alert:
    case Type::beforeunload:
      if (accept || text) {
        return std::unexpected(responseViolation("alert and beforeunload dialogs only allow dismiss"));
      }
      return {};
    case Type::confirm:
      if (text) return std::unexpected(responseViolation("confirm dialogs do not accept prompt text"));
      return {};
    case Type::prompt:
      if (accept && !text) return std::unexpected(responseViolation("prompt accept requires one string"));
      if (!accept && text) return std::unexpected(responseViolation("prompt dismiss accepts no text"));
      return {};
  }
  return {};
}

}  // namespace browser_provider
