#include "browser_provider/transport/host_link/debugger_event_header.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

foundation::Json parsed(std::string_view text) { return *foundation::readJson(text); }

TEST(DebuggerEventHeaderParsing, OnlyAnOnEventWithThreeArgumentsAndAnIntegerTabHasAHeader) {
  const struct {
    std::string name;
    std::string message;
    std::optional<DebuggerEventHeader> header;
  } cases[] = {
      {"an event", R"({"namespace":"debugger","event":"onEvent","subscriptionId":"s1","args":[{"tabId":5},"Page.loadEventFired",{}]})",
       DebuggerEventHeader{"Page.loadEventFired", 5, "s1"}},
      {"an unsigned tab id in range",
       R"({"namespace":"debugger","event":"onEvent","subscriptionId":"s1","args":[{"tabId":9223372036854775807},"M",null]})",
       DebuggerEventHeader{"M", 9223372036854775807, "s1"}},
      {"a tab id beyond the signed range",
       R"({"namespace":"debugger","event":"onEvent","subscriptionId":"s1","args":[{"tabId":9223372036854775808},"M",null]})",
       std::nullopt},
      {"a fractional tab id", R"({"namespace":"debugger","event":"onEvent","subscriptionId":"s1","args":[{"tabId":5.5},"M",null]})",
       std::nullopt},
      {"four arguments", R"({"namespace":"debugger","event":"onEvent","subscriptionId":"s1","args":[{"tabId":5},"M",{},1]})",
       std::nullopt},
      {"two arguments", R"({"namespace":"debugger","event":"onEvent","subscriptionId":"s1","args":[{"tabId":5},"M"]})", std::nullopt},
      {"a numeric method", R"({"namespace":"debugger","event":"onEvent","subscriptionId":"s1","args":[{"tabId":5},7,{}]})", std::nullopt},
      {"onDetach", R"({"namespace":"debugger","event":"onDetach","subscriptionId":"s1","args":[{"tabId":5},"M",{}]})", std::nullopt},
      {"another namespace", R"({"namespace":"downloads","event":"onEvent","subscriptionId":"s1","args":[{"tabId":5},"M",{}]})",
       std::nullopt},
      {"no subscription", R"({"namespace":"debugger","event":"onEvent","args":[{"tabId":5},"M",{}]})", std::nullopt},
      {"not an object", R"([1,2,3])", std::nullopt},
  };
  for (const auto& header : cases) {
    SCOPED_TRACE(header.name);
    EXPECT_EQ(parseDebuggerEventHeader(parsed(header.message)), header.header);
  }
}

TEST(DebuggerEventHeaderParsing, TheTabOfACommandIsThatOfDebuggerSendCommandsFirstArgument) {
  const struct {
    std::string apiNamespace;
    std::string method;
    std::string arguments;
    std::optional<std::int64_t> tabID;
  } cases[] = {
      {"debugger", "sendCommand", R"([{"tabId":3,"sessionId":"x"},"Runtime.evaluate",{}])", 3},
      {"debugger", "attach", R"([{"tabId":3},"1.3"])", std::nullopt},
      {"tabs", "sendCommand", R"([{"tabId":3}])", std::nullopt},
      {"debugger", "sendCommand", R"([])", std::nullopt},
      {"debugger", "sendCommand", R"([3])", std::nullopt},
      {"debugger", "sendCommand", R"([{"tabId":"3"}])", std::nullopt},
  };
  for (const auto& command : cases) {
    SCOPED_TRACE(command.method + " " + command.arguments);
    EXPECT_EQ(debuggerCommandTabID(command.apiNamespace, command.method, *parsed(command.arguments).ifArray()), command.tabID);
  }
}

TEST(DebuggerEventHeaderParsing, TheDefaultLifecycleEventsAreTheSixPageEvents) {
  EXPECT_EQ(defaultLifecycleEventMethods(),
            (std::set<std::string, std::less<>>{"Page.domContentEventFired", "Page.frameNavigated", "Page.frameStartedLoading",
                                                "Page.loadEventFired", "Page.navigatedWithinDocument",
                                                "Page.navigationBlocked"}));
}

}  // namespace
}  // namespace browser_provider
