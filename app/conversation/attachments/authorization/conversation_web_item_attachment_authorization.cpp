#include "app/conversation/attachments/authorization/conversation_web_item_attachment_authorization.hpp"

#include <algorithm>
#include <set>

#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

const std::string* absolutePath(const foundation::Json& object, std::string_view member) {
  const auto* path = object.findString(member);
  if (!path || !path->starts_with('/') || path->find('\0') != std::string::npos) return nullptr;
  return path;
}

std::vector<std::string> distinct(std::vector<std::string> paths) {
  std::set<std::string> unique(std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
  return {unique.begin(), unique.end()};
}

}  // namespace

void ConversationWebItemAttachmentAuthorization::authorize(const std::vector<std::string>& files,
                                                           const std::vector<std::string>& images) const {
  const auto handlers = handlers_();
  if (!handlers) return;
  if (!files.empty()) handlers->attachmentFileAccess.authorize(files);
  if (!images.empty()) handlers->attachmentImageAccess.authorize(images);
}

void ConversationWebItemAttachmentAuthorization::authorizeSelections(
    const std::vector<ConversationAttachmentSelection>& selections) const {
  std::vector<std::string> files;
  std::vector<std::string> images;
  for (const auto& selection : selections) {
    files.push_back(selection.path);
    if (selection.kind == ConversationAttachmentPickerKind::images && !selection.isDirectory) {
      images.push_back(selection.path);
    }
  }
  authorize(files, images);
}

void ConversationWebItemAttachmentAuthorization::authorizeThreadResponse(const foundation::Json& result,
                                                                         ConversationBridgeCommandKind kind) const {
  if (!result.ifObject()) return;
  switch (kind) {
    case ConversationBridgeCommandKind::threadResume:
      if (const auto* thread = result.find("thread"); thread && thread->ifObject()) {
        if (const auto* turns = thread->find("turns")) authorizeTurns(*turns);
      }
      if (const auto* page = result.find("initialTurnsPage"); page && page->ifObject()) {
        if (const auto* turns = page->find("data")) authorizeTurns(*turns);
      }
      return;
    case ConversationBridgeCommandKind::threadTurnsList:
      if (const auto* turns = result.find("data")) authorizeTurns(*turns);
      return;
    case ConversationBridgeCommandKind::threadItemsList:
      if (const auto* data = result.find("data"); data && data->ifArray()) {
        for (const auto& element : *data->ifArray()) {
          if (const auto* item = element.find("item")) authorizeItem(*item);
        }
      }
      return;
    default:
      return;
  }
}

void ConversationWebItemAttachmentAuthorization::authorizeTurns(const foundation::Json& turns) const {
  const auto* list = turns.ifArray();
  if (!list) return;
  for (const auto& turn : *list) {
    const auto* items = turn.find("items");
    if (!items || !items->ifArray()) continue;
    for (const auto& item : *items->ifArray()) {
      if (item.ifObject()) authorizeItem(item);
    }
  }
}

void ConversationWebItemAttachmentAuthorization::authorizeDeliveryItems(
    const std::vector<AgentRuntimeDelivery>& deliveries) const {
  for (const auto& delivery : deliveries) {
    const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&delivery.payload());
    if (!notification || (notification->method != "item/started" && notification->method != "item/completed")) {
      continue;
    }
    if (!notification->params || !notification->params->ifObject()) continue;
    if (const auto* item = notification->params->find("item")) authorizeItem(*item);
  }
}

void ConversationWebItemAttachmentAuthorization::authorizeItem(const foundation::Json& item) const {
  const auto* type = item.findString("type");
  if (!type) return;
  if (*type == "imageView") {
    if (const auto* path = absolutePath(item, "path")) authorize({}, {*path});
  } else if (*type == "userMessage") {
    const auto* content = item.find("content");
    if (!content || !content->ifArray()) return;
    const auto paths = userMessageAttachmentPaths(*content);
    authorize(paths.files, paths.images);
  }
}

ConversationWebItemAttachmentAuthorization::UserMessagePaths
ConversationWebItemAttachmentAuthorization::userMessageAttachmentPaths(const foundation::Json& content) {
  UserMessagePaths paths;
  const auto* parts = content.ifArray();
  if (!parts) return paths;
  for (const auto& part : *parts) {
    const auto* type = part.findString("type");
    if (!type) continue;
    if (*type == "localImage") {
      if (const auto* path = absolutePath(part, "path")) {
        paths.files.push_back(*path);
        paths.images.push_back(*path);
      }
    } else if (*type == "localAudio") {
      if (const auto* path = absolutePath(part, "path")) paths.files.push_back(*path);
    } else if (*type == "text") {
      for (auto& path : textElementPaths(part)) paths.files.push_back(std::move(path));
    }
  }
  paths.files = distinct(std::move(paths.files));
  paths.images = distinct(std::move(paths.images));
  return paths;
}

std::vector<std::string> ConversationWebItemAttachmentAuthorization::textElementPaths(const foundation::Json& part) {
  std::vector<std::string> paths;
  const auto* text = part.findString("text");
  const auto* elements = part.find("text_elements");
  if (!text || !elements || !elements->ifArray()) return paths;
  const auto byteCount = static_cast<std::int64_t>(text->size());
  for (const auto& element : *elements->ifArray()) {
    const auto* range = element.find("byteRange");
    if (!range || !range->ifObject()) continue;
    const auto* start = range->find("start");
    const auto* end = range->find("end");
    if (!start || !end || !start->ifInteger() || !end->ifInteger()) continue;
    const auto from = *start->ifInteger();
    const auto to = *end->ifInteger();
    if (from < 0 || from > to || to > byteCount) continue;
    const std::string_view covered =
        std::string_view(*text).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    if (!foundation::text::isValidUTF8(covered) || !covered.starts_with('/') || covered.find('\0') != std::string_view::npos) continue;
    paths.emplace_back(covered);
  }
  return paths;
}

ConversationWebItemAttachmentAuthorization installAttachmentAuthorization(ConversationWebItemBridge& bridge) {
  const std::weak_ptr<ConversationWebItem> item = bridge.item();
  const ConversationWebItemAttachmentAuthorization authorization(
      [item]() -> std::shared_ptr<ConversationFileAccessHandlers> {
        const auto current = item.lock();
        return current ? current->fileAccess() : nullptr;
      });
  bridge.setDeliveryAuthorizer([authorization](const std::vector<AgentRuntimeDelivery>& deliveries) {
    authorization.authorizeDeliveryItems(deliveries);
  });
  bridge.setThreadResponseAuthorizer([authorization](const VadedJSONValue& result, ConversationBridgeCommandKind kind) {
    authorization.authorizeThreadResponse(result, kind);
  });
  return authorization;
}

}  // namespace wayfern
