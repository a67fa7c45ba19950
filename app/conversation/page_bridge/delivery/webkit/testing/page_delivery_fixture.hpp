#pragma once
// A web item's deliveries against a real page: a WebKitGTK view showing the scripted test page on the
// test thread's GLib context, the item's state on the bus's io thread (its main executor), and the bus
// over the stand-in runtime when a test composes it.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/page_bridge/delivery/webkit/testing/page_test_view.hpp"
#include "app/conversation/page_bridge/delivery/webkit/testing/scripted_test_page.hpp"
#include "app/conversation/page_bridge/delivery/testing/test_conversation_item.hpp"
#include "app/conversation/page_bridge/delivery/webkit/webkit_conversation_page_scripting.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

class PageDeliveryFixture : public RunningBusFixture {
 protected:
  PageDeliveryFixture() { view_.loadHTML(kScriptedTestPage); }

  std::shared_ptr<TestConversationItem> makeItem(AgentRuntimeService runtime) {
    return std::make_shared<TestConversationItem>(io_.get_executor(), clock_, encoding_, std::move(runtime),
                                                  std::make_shared<WebKitConversationPageScripting>(view_.view(), clock_));
  }
  static AgentRuntimeService unavailableRuntime() {
    return {AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()};
  }
  AgentRuntimeService availableRuntime() const { return {bus_}; }

  // Runs `operation` on the item's main executor while the page is served.
  template <typename T>
  T onItem(boost::asio::awaitable<T> operation) {
    return view_.await(io_.get_executor(), std::move(operation));
  }
  // Reads or changes the item on its main executor. The work goes through std::function so that one
  // coroutine per result type is compiled, not one per test's lambda.
  template <typename Work>
  auto withItem(Work work) {
    using Result = std::invoke_result_t<Work&>;
    return onItem(runWork(std::function<Result()>(std::move(work))));
  }

  // The page's value of a JavaScript expression, as JSON.
  VadedJSONValue pageValue(const std::string& expression) {
    return foundation::readJson(view_.evaluate("JSON.stringify(" + expression + ")"), {.maximumDepth = 256}).value();
  }
  void setPageAnswers(const std::string& answers) { view_.evaluate("page.answers = " + answers + "; true"); }

  PageTestView view_;
  foundation::BlockingExecutor encoding_;

 private:
  template <typename Result>
  static boost::asio::awaitable<Result> runWork(std::function<Result()> work) {
    co_return work();
  }
};

}  // namespace wayfern::testing
