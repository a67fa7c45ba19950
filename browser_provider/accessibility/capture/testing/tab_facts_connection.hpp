#pragma once
// For tests: a page-session connection that answers "tabs.get" with the facts the test sets (the
// browser bed knows no windows or titles) and passes every other call to `inner`, a real browser or a
// scripted page. Each "tabs.get" call is noted with its arguments.
#include <cstddef>
#include <functional>
#include <vector>

#include "browser_provider/page_operations/pointer_input/testing/forwarding_page_connection.hpp"

namespace browser_provider::testing {

class TabFactsConnection final : public ForwardingPageConnection {
 public:
  // The answer to the n-th "tabs.get" call, counted from 0.
  using Facts = std::function<std::expected<BrowserProgramJSONValue, BrowserProgramFailure>(std::size_t)>;

  TabFactsConnection(PageSessionConnection& inner, Facts facts)
      : ForwardingPageConnection(inner), facts_(std::move(facts)) {}

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> call(const foundation::JsonObject& arguments) override {
    const auto nameSpace = arguments.find("namespace");
    const auto method = arguments.find("method");
    if (nameSpace != arguments.end() && method != arguments.end() && nameSpace->second == foundation::Json("tabs") &&
        method->second == foundation::Json("get")) {
      tabCalls.push_back(arguments);
      return facts_(tabCalls.size() - 1);
    }
    return ForwardingPageConnection::call(arguments);
  }

  std::vector<foundation::JsonObject> tabCalls;

 private:
  Facts facts_;
};

}  // namespace browser_provider::testing
