#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "browser_provider/page_actions/frame/testing/page_action_message.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using foundation::Json;

const BrowserPageTarget kTab{"instance", "connection", 7};
const BrowserPageMainFrame kDocument{"main", "loader", "https://site-a.test/pages/x.html"};

Json clickArguments(double x, std::string_view extra = "") {
  return *foundation::readJson(R"({"target": {"browserInstanceId": "instance", "connectionId": "connection",
                               "tabId": 7}, "y": 50, "x": )" +
                               foundation::writeJson(Json(x)).value() + std::string(extra) + "}");
}

BrowserProgramActionApprovalRequest clickApproval(double boundX, const Json& arguments, std::int64_t clickCount = 1) {
  const BrowserPagePointerClickBinding binding{kTab, kDocument, {boundX, 50}, BrowserPagePointerButton::left, 0,
                                               clickCount};
  return BrowserProgramActionApprovalRequest::makePointerClick(binding, arguments, "subcall-1").value();
}

class PageActionDispatchTest : public ::testing::Test {
 protected:
  std::expected<BrowserProgramJSONValue, Failure> execute(std::string_view method, const Json& arguments,
                                                          const BrowserProgramActionApprovalRequest* approved) {
    const BrowserProgramJSONValue value(arguments);
    return dispatch_.execute(
        BrowserOwnedCall{method, value, invocation_.get(), approved, nullptr, nullptr, nullptr, connections_});
  }

  PageActionDispatch dispatch_{pageActionEntries(
      PageActionServices{std::make_shared<foundation::SystemClock>(), std::make_shared<UnbuiltBrowserElementActions>()})};
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  // No browser behind it: a test that gets as far as the connection is refused there.
  testing::SingleConnection connections_{nullptr, nullptr};
};

TEST_F(PageActionDispatchTest, AMethodWithoutAnEntryIsUnavailableOnEveryRoute) {
  const BrowserProgramJSONValue arguments(Json(foundation::JsonObject{}));
  const auto unavailable = Failure::browserMethodUnavailable("browser.page.noSuchCall");
  EXPECT_EQ(execute("browser.page.noSuchCall", Json(foundation::JsonObject{}), nullptr), std::unexpected(unavailable));
  EXPECT_EQ(dispatch_.prepareApproval("browser.page.noSuchCall", arguments, "s", *invocation_, connections_),
            std::unexpected(unavailable));
  EXPECT_EQ(dispatch_.prepareFileResolution("browser.page.noSuchCall", arguments, "s", *invocation_, connections_),
            std::unexpected(unavailable));
  // A call with an entry is decoded by it: its own message, no connection asked for.
  const auto approval = dispatch_.prepareApproval("browser.page.clickPoint", arguments, "s", *invocation_, connections_);
  ASSERT_FALSE(approval);
  EXPECT_EQ(testing::pageActionMessage(approval.error()), "browser.page.clickPoint arguments invalid");
  EXPECT_TRUE(connections_.asked.empty());
}

TEST_F(PageActionDispatchTest, ApprovalsThatDoNotDescribeTheCallAreRefusedBeforeAnyConnection) {
  const Json approvedArguments = clickArguments(100);
  const auto approved = clickApproval(100, approvedArguments);
  const BrowserPagePointerMoveBinding move{kTab, kDocument, {100, 50}, 0, std::nullopt, std::nullopt, false, false};
  const auto moveApproval =
      BrowserProgramActionApprovalRequest::makePointerMove(move, approvedArguments, "subcall-1").value();
  struct Case {
    std::string name;
    std::string method;
    Json arguments;
    const BrowserProgramActionApprovalRequest* approved;
    std::string message;
  };
  const Case cases[] = {
      {"no approval", "browser.page.doubleClickPoint", approvedArguments, nullptr,
       "page.doubleClickPoint approval binding missing"},
      {"arguments come first", "browser.page.doubleClickPoint", clickArguments(100, R"(, "button": "left")"), nullptr,
       "browser.page.doubleClickPoint arguments invalid"},
      {"another family's binding", "browser.page.clickPoint", approvedArguments, &moveApproval,
       "page.clickPoint approval binding missing"},
      {"another point", "browser.page.clickPoint", clickArguments(101), &approved,
       "page.clickPoint approval binding invalid"},
      {"another modifier", "browser.page.clickPoint", clickArguments(100, R"(, "modifiers": ["Shift"])"), &approved,
       "page.clickPoint approval binding invalid"},
  };
  for (const auto& c : cases) {
    const auto executed = execute(c.method, c.arguments, c.approved);
    ASSERT_FALSE(executed) << c.name;
    EXPECT_EQ(testing::pageActionMessage(executed.error()), c.message) << c.name;
  }
  EXPECT_TRUE(connections_.asked.empty());
}

TEST_F(PageActionDispatchTest, AnApprovalThatPassesGoesToTheConnectionAndThenToTheBindingMatch) {
  // A consistent approval reaches the connection, whose refusal passes unchanged.
  const Json arguments = clickArguments(100);
  const auto approved = clickApproval(100, arguments);
  connections_.refusal = Failure::bridgeDisconnected();
  EXPECT_EQ(execute("browser.page.clickPoint", arguments, &approved), std::unexpected(*connections_.refusal));
  ASSERT_EQ(connections_.asked.size(), 1U);
  EXPECT_EQ(connections_.asked.front().browserInstanceID, "instance");
  // An approval whose digest covers these very arguments but whose binding names another point (a builder
  // gone wrong) rebuilds equal, and is refused once the connection is there, before any page session.
  connections_.refusal.reset();
  const auto inconsistent = clickApproval(101, arguments);
  // A click's approval rebuilds as the click it is, whichever call presents it: a double click that
  // presents it is refused by the same match.
  for (const auto& [method, approval] : {std::pair{"browser.page.clickPoint", &inconsistent},
                                         std::pair{"browser.page.doubleClickPoint", &approved}}) {
    const auto executed = execute(method, arguments, approval);
    ASSERT_FALSE(executed) << method;
    EXPECT_EQ(testing::pageActionMessage(executed.error()), "page pointer click approved target does not match request")
        << method;
  }
}

}  // namespace
}  // namespace browser_provider
