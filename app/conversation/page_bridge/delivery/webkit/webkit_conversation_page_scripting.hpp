#pragma once
// The page calls of a conversation web item on a WebKitGTK web view. The view lives on the GLib main
// context; calls may be made from any executor: each hops to the main context, runs the function in
// the main frame's page content world and resumes its caller on the caller's own executor with the
// settled value. The view is held weakly: once it is gone, calls fail without reaching a page. A call
// the page has not settled by the time-out fails with G_IO_ERROR_TIMED_OUT, so that a hung page cannot
// hold its caller (the delivery loop, a delivery slot) forever.
#include <chrono>
#include <memory>

#include "foundation/concurrency/clock.hpp"

#include "app/conversation/page_bridge/delivery/conversation_page_scripting.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace wayfern {

class WebKitConversationPageScripting final : public ConversationPageScripting {
 public:
  // The code of a call made after the view was gone.
  static constexpr std::int64_t kWebViewGoneCode = -1;

  // Our page answers each call at once; this only bounds a page that hangs.
  static constexpr std::chrono::seconds kDefaultCallTimeout{30};

  // Call on the GLib main context that owns `view`. The time-out runs on `clock`, which must outlive
  // every call.
  WebKitConversationPageScripting(WebKitWebView* view, foundation::Clock& clock,
                                  foundation::Clock::Duration timeout = kDefaultCallTimeout);
  ~WebKitConversationPageScripting() override;

  boost::asio::awaitable<std::expected<bool, ConversationPageScriptFailure>> callAsyncFunction(
      std::string body, VadedJSONObject arguments) override;

 private:
  struct WeakView;
  std::shared_ptr<WeakView> view_;
  foundation::Clock& clock_;
  foundation::Clock::Duration timeout_;
};

}  // namespace wayfern
