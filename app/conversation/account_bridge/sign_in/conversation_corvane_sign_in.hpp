#pragma once
// ConversationCorvaneSignIn: the conversation page's "corvaneSignIn" command for one web item. A start
// runs the account service's native sign-in in the browser and answers "signedIn" or "cancelled" (the
// user abandoned it), or the failure, whose evidence the item keeps for the page's failure report; a
// cancel ends the running attempt when the page names it. Also the account gate of the commands that
// start or steer a turn. Main context only; the account service's calls run on its own strand.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// True only while the account service has an active account that is not being signed out.
boost::asio::awaitable<bool> corvaneAuthenticationAccepted(CorvaneAccountAccess accounts);

// The evidence of a failed page sign-in: failure time, duration, the bridge request, then the diagnosis.
std::string corvaneSignInFailureEvidence(std::chrono::system_clock::time_point failedAt,
                                         std::chrono::duration<double> duration, const std::string& requestID,
                                         const CorvaneAccountServiceFailure& failure);

class ConversationCorvaneSignIn {
 public:
  struct Dependencies {
    CorvaneAccountAccess accounts;
    std::function<WayfernLanguage()> interfaceLanguage;  // required
    // Remembers the window the item's view is in, if any, and gives what brings it back to the front
    // once the sign-in succeeded; empty when the view is in no window. None: no window is brought back.
    std::function<std::function<void()>()> rememberRequestingWindow;
    foundation::Clock* clock = nullptr;  // the sign-in's duration; required
    std::function<std::chrono::system_clock::time_point()> wallClock = [] { return std::chrono::system_clock::now(); };
  };

  explicit ConversationCorvaneSignIn(Dependencies dependencies);

  // Answers the command exactly once through `item`.
  boost::asio::awaitable<void> handle(ConversationCommandItem& item, ConversationBridgeCommand command);

  // Set by a failed page sign-in, cleared when the next one starts; a cancel leaves it alone.
  const std::optional<std::string>& signInFailureEvidence() const { return signInFailureEvidence_; }

 private:
  boost::asio::awaitable<void> start(CorvaneAccountService& service, ConversationCommandItem& item,
                                     const ConversationBridgeCommand& command);

  Dependencies dependencies_;
  std::optional<std::string> signInFailureEvidence_;
};

}  // namespace wayfern
