#pragma once
// ConversationPageScripting: the one way the deliveries call into a conversation page. The web item
// gives it for its current web view; it is gone once the view is.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <string>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// A page call that threw: a script exception, or a value the platform could not hand back.
struct ConversationPageScriptFailure {
  std::int64_t code = 0;  // the platform's error code
  std::string message;
  friend bool operator==(const ConversationPageScriptFailure&, const ConversationPageScriptFailure&) = default;
};

class ConversationPageScripting {
 public:
  virtual ~ConversationPageScripting() = default;

  // Runs `body` as the body of an asynchronous function in the main frame's page content world, with
  // `arguments` bound by name, and awaits its settled value: true exactly when that value is the
  // Boolean true. Called on the main thread; resumes there.
  virtual boost::asio::awaitable<std::expected<bool, ConversationPageScriptFailure>> callAsyncFunction(
      std::string body, VadedJSONObject arguments) = 0;
};

}  // namespace wayfern
