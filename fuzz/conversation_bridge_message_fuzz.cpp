// The conversation page's messages as the web view hands their JSON over (read as the web view reads
// it: up to the bridge's depth, the last of repeated members), decoded into commands. None may crash; a
// command keeps to the bridge's bounds, and its params read back as themselves.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/conversation/page_bridge/bridge/conversation_bridge_message_decoder.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"

namespace {

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  foundation::JsonReadOptions options;
  options.maximumDepth = wayfern::kConversationBridgeMessageMaximumDepth;
  options.duplicateMembers = foundation::DuplicateMemberPolicy::keepLast;
  const auto body = foundation::readJson(text, options);
  if (!body) return 0;
  const auto command = wayfern::ConversationBridgeMessageDecoder{}.decode(*body);
  if (!command) {
    if (command.error().code().empty()) violated("a refusal without a code for the page", text);
    (void)command.error().plainText();
    return 0;
  }
  if (command->requestID.empty() ||
      foundation::text::graphemeCount(command->requestID) > wayfern::kConversationBridgeRequestIDMaximumCharacters) {
    violated("a command's request id is outside its bounds", text);
  }
  if (command->deadlineMilliseconds < 1 ||
      command->deadlineMilliseconds > wayfern::kConversationBridgeMaximumDeadlineMilliseconds) {
    violated("a command's deadline is outside its bounds", text);
  }
  const auto params = foundation::writeJson(command->params);
  if (!params) violated("a command's params cannot be written", text);
  const auto readBack = foundation::readJson(*params, options);
  if (!readBack || *readBack != command->params) violated("a command's params do not read back as themselves", text);
  return 0;
}
