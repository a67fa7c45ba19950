#pragma once
// For tests: a call into a conversation page, awaited on the main loop. Its outcome lands in a slot the
// completion shares with the caller, so an answer that comes after the caller stopped waiting (or returned)
// writes into nothing that has ended.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"

namespace wayfern::testing {

using PageCallSlot = std::shared_ptr<std::optional<ConversationPageCallOutcome>>;

// Starts the call; the slot holds its outcome once it settles.
inline PageCallSlot startPageCall(WebKitWebView* view, const std::string& body,
                                  const ConversationPageCallArguments& arguments = {}) {
  auto slot = std::make_shared<std::optional<ConversationPageCallOutcome>>();
  callConversationPageFunction(view, body, arguments,
                               [slot](ConversationPageCallOutcome outcome) { *slot = std::move(outcome); });
  return slot;
}

// The call's outcome; none when `limit` passed first.
inline std::optional<ConversationPageCallOutcome> awaitPageCall(WebKitWebView* view, const std::string& body,
                                                                const ConversationPageCallArguments& arguments = {},
                                                                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto slot = startPageCall(view, body, arguments);
  runMainLoopUntil([&] { return slot->has_value(); }, limit);
  return *slot;
}

}  // namespace wayfern::testing
