#pragma once
// A conversation held in our page for tests: the page in a real WebKitGTK web view under the virtual
// display, its web item joined to the bridge over the running bus (the stand-in runtime), and what a
// person does in it: type in the composer and read what the page shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "app/conversation/page_bridge/web_view/conversation_page_call.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"
#include "app/conversation/page_bridge/web_view/testing/page_call_wait.hpp"
#include "app/conversation/page_bridge/web_view/testing/web_view_test_support.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern::testing {

class NoExternalBrowser final : public ConversationExternalURLOpening {
 public:
  std::expected<void, ConversationExternalURLOpenFailure> open(const ConversationExternalURLRequest&) override { return {}; }
};

inline boost::asio::awaitable<bool> acceptedAccount() { co_return true; }

// `text` as a JSON string, for the scripts and messages the tests build.
inline std::string quotedJson(const std::string& text) { return foundation::writeJson(foundation::Json(text)).value(); }

class ConversationPageFixture : public RunningBusFixture {
 protected:
  ConversationPageFixture() { startGtkOnce(); }

  ~ConversationPageFixture() override {
    // For screenshots of the page as the test left it: CT_PAGE_TEST_HOLD_MS keeps it shown that long.
    if (const char* hold = std::getenv("CT_PAGE_TEST_HOLD_MS")) runMainLoopFor(std::chrono::milliseconds(std::atoi(hold)));
    if (view_ != nullptr) {
      item_->dismantleWebView(view_);
      window_.reset();
      g_object_unref(view_);
    }
    runMainLoopFor(std::chrono::milliseconds(100));
  }

  // A web item of our page for `threadID` (none: a new conversation), joined to the bridge.
  void makeItem(std::optional<std::string> threadID) {
    item_ = ConversationWebItem::make({foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES"),
                                       std::move(threadID), std::nullopt, [this] { return pageLanguage_; },
                                       std::make_shared<NoExternalBrowser>(), nullptr});
    bridge_ = ConversationWebItemBridge::attach({item_, AgentRuntimeService{bus_}, &systemClock_, &encoding_, &defaults_, {}});
  }

  // Loads the page in a web view shown in a window.
  void showPage() {
    view_ = item_->makeWebView();
    window_ = std::make_unique<TestWindow>(view_);
  }

  ConversationPageCallOutcome call(const std::string& body) {
    const auto outcome = awaitPageCall(view_, body);
    EXPECT_TRUE(outcome.has_value()) << "the page never answered";
    return outcome.value_or(ConversationPageCallOutcome{});
  }

  // What `expression` gives once `holds` is true of it, or when the wait ran out.
  std::string waitFor(const std::string& expression, const std::function<bool(const std::string&)>& holds) {
    std::string found;
    runMainLoopUntil([&] {
      found = call("return String(" + expression + ");").text.value_or("");
      if (holds(found)) return true;
      runMainLoopFor(std::chrono::milliseconds(20));
      return false;
    }, std::chrono::seconds(60));
    return found;
  }

  // Waits until the page can send, then types `text` in the composer and sends it as a person would.
  void type(const std::string& text) {
    ASSERT_EQ(waitFor("document.querySelector('.send').disabled", [](const std::string& value) { return value == "false"; }),
              "false");
    call("const input = document.querySelector('.composer-input'); input.value = " + quotedJson(text) +
         "; document.querySelector('form.composer').requestSubmit(); return true;");
  }

  foundation::BlockingExecutor encoding_;
  platform::InMemoryUserDefaults defaults_;
  std::shared_ptr<ConversationWebItem> item_;
  std::shared_ptr<ConversationWebItemBridge> bridge_;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<TestWindow> window_;
  // The interface language the page is made in; set before makeItem.
  WayfernLanguage pageLanguage_ = WayfernLanguage::english;
};

}  // namespace wayfern::testing
