#include "app/conversation/attachments/browser_upload/conversation_browser_upload_pick_command.hpp"

#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorization_record.hpp"
#include "app/conversation/attachments/picker/conversation_attachment_picker_race.hpp"

namespace wayfern {

namespace {

using PageFailure = ConversationWebItemFailure;

PageFailure invalidRequest() {
  return PageFailure::browserUploadAuthorization(
      ConversationBrowserUploadAuthorizationFailure{ConversationBrowserUploadAuthorizationFailure::Case::invalidRequest, std::nullopt});
}

VadedJSONValue pickedResult(const ConversationBrowserUploadAuthorizationIssue& issued) {
  foundation::JsonArray files;
  for (const auto& file : issued.files) files.push_back(foundation::JsonObject{{"name", file.name}, {"byteCount", file.byteCount}});
  return foundation::JsonObject{{"cancelled", false},
                                {"authorizationToken", issued.token},
                                {"fileCount", static_cast<std::int64_t>(issued.files.size())},
                                {"files", std::move(files)}};
}

VadedJSONValue cancelledResult() {
  return foundation::JsonObject{{"cancelled", true},
                                {"authorizationToken", nullptr},
                                {"fileCount", 0},
                                {"files", foundation::JsonArray{}}};
}

}  // namespace

std::optional<BrowserUploadPickRequest> decodeBrowserUploadPickRequest(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->size() != 4) return std::nullopt;
  const auto* resolution = params.findString("fileResolutionID");
  const auto* digest = params.findString("operationDigest");
  const auto* multiple = params.find("allowsMultiple");
  const auto* maximum = params.find("maximumFileCount");
  if (!resolution || !digest || !multiple || !multiple->ifBool() || !maximum || !maximum->ifInteger()) return std::nullopt;
  const auto count = *maximum->ifInteger();
  if (!isLowercaseCanonicalUuid(*resolution) || !isBrowserUploadOperationDigest(*digest) || count < 1 ||
      count > ConversationBrowserUploadAuthorizations::kMaximumFileCount || (!*multiple->ifBool() && count != 1)) {
    return std::nullopt;
  }
  return BrowserUploadPickRequest{*resolution, *digest, *multiple->ifBool(), static_cast<int>(count)};
}

boost::asio::awaitable<void> handleBrowserUploadFilePick(ConversationAttachmentCommandContext context,
                                                         std::shared_ptr<const ConversationBrowserUploadAuthorizations> authorizations,
                                                         std::shared_ptr<ConversationBrowserUploadRemovals> removals,
                                                         ConversationBridgeCommand command) {
  const auto request = decodeBrowserUploadPickRequest(command.params);
  if (!request) {
    co_await context.sendFailure(command, invalidRequest());
    co_return;
  }
  auto anchor = context.presentationAnchor();
  if (!anchor) {
    co_await context.sendFailure(command,
                                 PageFailure::attachmentPicker(ConversationAttachmentPickerFailure::presentationAnchorUnavailable));
    co_return;
  }
  const auto kind = request->allowsMultiple ? ConversationAttachmentPickerKind::browserUploadMultipleFiles
                                            : ConversationAttachmentPickerKind::browserUploadSingleFile;
  const auto outcome =
      co_await raceAttachmentPicker(context, kind, std::move(anchor), std::chrono::milliseconds(command.deadlineMilliseconds));
  if (!context.isCurrent(command)) co_return;
  if (const auto* selections = pickedSelections(outcome)) {
    auto issued = authorizations->issue(request->fileResolutionID, request->operationDigest, *selections,
                                        request->maximumFileCount);
    if (!issued) {
      co_await context.sendFailure(command, PageFailure::browserUploadAuthorization(issued.error()));
      co_return;
    }
    removals->scheduleBrowserUploadAuthorizationRemoval(issued->token);
    co_await context.deliverCommandResult(command, pickedResult(*issued));
  } else if (auto failure = attachmentPickerRaceFailure(outcome)) {
    co_await context.sendFailure(command, std::move(*failure));
  } else {
    co_await context.deliverCommandResult(command, cancelledResult());
  }
}

}  // namespace wayfern
