#pragma once
// What one pasteboard held when it was read: its file URLs, its items (each a list of representations
// in the owner's order: media type and bytes) and its file promises. The clipboard's owner on X11 offers
// one item; a drop is read into the same form when it lands.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/conversation/desktop_services/paste/macos_conversation_file_promise_receiving.hpp"

namespace wayfern {

struct ConversationPasteboardItem {
  std::vector<std::pair<std::string, std::string>> representations;  // media type, bytes

  const std::string* data(std::string_view mediaType) const {
    for (const auto& [type, bytes] : representations) {
      if (type == mediaType) return &bytes;
    }
    return nullptr;
  }
};

struct ConversationPasteboardSnapshot {
  std::vector<std::string> fileURLs;  // "file:" URLs only, in order
  std::vector<ConversationPasteboardItem> items;
  std::vector<std::shared_ptr<MacOSConversationFilePromiseReceiving>> promiseReceivers;
};

}  // namespace wayfern
