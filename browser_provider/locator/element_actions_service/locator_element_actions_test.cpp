#include "browser_provider/locator/element_actions_service/locator_element_actions.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/element_calls/dom_element_calls.hpp"
#include "browser_provider/service/testing/single_connection.hpp"

namespace browser_provider {
namespace {

using foundation::JsonObject;
using Failure = BrowserProgramFailure;

// A DOM reference the invocation was never handed is refused before the target's connection is asked for:
// the program learns its reference is stale whatever state the connection is in.
TEST(LocatorElementActions, AStaleDOMReferenceFailsBeforeTheConnectionIsAcquired) {
  const auto client = std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
      BrokerClientSettings{"/nonexistent/broker.sock", "nonce", std::nullopt, "client"});
  testing::SingleConnection connections(
      std::make_shared<CorvaneZurireviBrowserConnection>(CorvaneZurireviBrowserDiscoveryRecord{}, client), client);
  connections.refusal = Failure::bridgeDisconnected();
  const auto invocation = page_state_testing::newInvocationContext();
  const auto actions = std::make_shared<LocatorElementActions>();
  actions->attach(*client);
  DOMElementCalls calls(actions);
  const BrowserPageTarget target{"instance-1", "connection-1", 4};
  const std::pair<std::string_view, JsonObject> pointerCalls[] = {
      {"browser.page.domClick", {{"target", target.jsonValue()}, {"nodeID", "n1"}, {"clickCount", 1}}},
      {"browser.page.domScroll", {{"target", target.jsonValue()}, {"nodeID", "n1"}, {"scrollX", 0}, {"scrollY", 9}}},
  };
  for (const auto& [method, arguments] : pointerCalls) {
    SCOPED_TRACE(method);
    const BrowserProgramJSONValue value(arguments);
    const auto acted = calls.execute(
        BrowserOwnedCall{method, value, invocation.get(), nullptr, nullptr, nullptr, nullptr, connections});
    ASSERT_FALSE(acted);
    EXPECT_EQ(acted.error(), Failure::stalePageReference("DOM node n1 is stale or missing")) << acted.error().code();
  }
  EXPECT_TRUE(connections.asked.empty());
}

}  // namespace
}  // namespace browser_provider
