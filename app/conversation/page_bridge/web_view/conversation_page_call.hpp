#pragma once
// Calls into a conversation page: an asynchronous function body run in the page's content world with
// named arguments, its settled value awaited. The page accepts a call by answering the Boolean true.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

using ConversationPageCallArgument = std::variant<std::string, double>;
using ConversationPageCallArguments = std::vector<std::pair<std::string, ConversationPageCallArgument>>;

struct ConversationPageCallOutcome {
  enum class Kind {
    accepted,  // the value was the Boolean true
    answered,  // any other value; `text` holds it when it was a string
    failed,    // the script threw or could not run; `errorCode` is the engine's error code
  };
  Kind kind = Kind::failed;
  std::optional<std::string> text;
  std::int64_t errorCode = 0;
};

// Runs `body` with the arguments (strings must be valid UTF-8); `completion` runs once on the main
// thread, also when the view goes away before the call settles (as a failure).
void callConversationPageFunction(WebKitWebView* view, const std::string& body,
                                  const ConversationPageCallArguments& arguments,
                                  std::function<void(ConversationPageCallOutcome)> completion);

}  // namespace wayfern
