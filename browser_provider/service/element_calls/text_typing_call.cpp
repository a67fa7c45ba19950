#include "browser_provider/service/element_calls/text_typing_call.hpp"

#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

constexpr std::size_t kTypedTextMaximumUnits = 16'384;

BrowserProgramFailure typingViolation(std::string message) {
  return BrowserProgramFailure::workerProtocolViolation(std::move(message));
}

}  // namespace

std::expected<BrowserPageTextInputRequest, BrowserProgramFailure> decodeTypeTextArguments(
    const foundation::Json& arguments) {
  const foundation::JsonObject* object = arguments.ifObject();
  const std::string* text = object != nullptr && object->size() == 2 && object->contains("target")
                                ? foundation::findString(*object, "text")
                                : nullptr;
  if (text == nullptr || foundation::text::utf16Length(*text) > kTypedTextMaximumUnits) {
    return std::unexpected(typingViolation("browser.page.typeText arguments invalid"));
  }
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), "page.typeText");
  if (!target) return std::unexpected(std::move(target.error()));
  return BrowserPageTextInputRequest{std::move(*target), *text};
}

std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure>
TextTypingCall::prepareApproval(std::string_view, const BrowserProgramJSONValue& arguments,
                                std::string_view programSubcallID, BrowserProgramInvocationContext&,
                                BrowserConnectionAcquiring& connections) {
  auto request = decodeTypeTextArguments(arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  auto connection =
      connections.acquireCachedConnection({request->target.browserInstanceID, request->target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  auto binding = actions().readTextInputBinding(*connection, *request);
  if (!binding) return std::unexpected(std::move(binding.error()));
  auto approval = BrowserProgramActionApprovalRequest::makeTypeText(*binding, arguments, programSubcallID);
  if (!approval) return std::unexpected(std::move(approval.error()));
  return std::move(*approval);
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> TextTypingCall::execute(const BrowserOwnedCall& call) {
  auto request = decodeTypeTextArguments(call.arguments);
  if (!request) return std::unexpected(std::move(request.error()));
  const BrowserPageTextInputBinding* binding =
      call.approvedAction != nullptr ? call.approvedAction->textInputBinding() : nullptr;
  if (binding == nullptr || call.invocation == nullptr) {
    return std::unexpected(typingViolation("page.typeText approval binding missing"));
  }
  auto expected = BrowserProgramActionApprovalRequest::makeTypeText(*binding, call.arguments,
                                                                    call.approvedAction->programSubcallID);
  if (!expected || !(*expected == *call.approvedAction)) {
    return std::unexpected(typingViolation("page.typeText approval binding invalid"));
  }
  auto connection =
      call.connections.acquireCachedConnection({request->target.browserInstanceID, request->target.connectionID});
  if (!connection) return std::unexpected(std::move(connection.error()));
  return actions().typeTextIntoFocus(*connection, *request, *call.approvedAction, *call.invocation);
}

}  // namespace browser_provider
