// The owner's refusals: a method it does not carry, a call handed over without its approval, an approval
// asked of it (the service builds these itself), and a history read before the service attached its
// broker. The approved calls themselves run end to end in the acceptance tests.
#include "browser_provider/page_operations/owner/page_operations_owner.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

TEST(PageOperationsOwnerRefusals, RunsOnlyApprovedNavigationsAndHistoryMoves) {
  PageOperationsOwner owner(std::make_shared<foundation::VirtualClock>());
  testing::SingleConnection connections(nullptr, nullptr);
  auto invocation = page_state_testing::newInvocationContext();
  const BrowserProgramJSONValue arguments = foundation::JsonObject{};
  const auto run = [&](std::string_view method) {
    return owner.execute(
        BrowserOwnedCall{method, arguments, invocation.get(), nullptr, nullptr, nullptr, nullptr, connections});
  };
  EXPECT_EQ(run("browser.page.reload").error(), Failure::browserMethodUnavailable("browser.page.reload"));
  for (const std::string method : {"browser.page.navigate", "browser.page.back", "browser.page.forward"}) {
    EXPECT_EQ(run(method).error(), Failure::workerProtocolViolation(method + " handed over unapproved"));
    EXPECT_EQ(owner.prepareApproval(method, arguments, "subcall-1", *invocation, connections).error(),
              Failure::browserMethodUnavailable(method));
  }
  EXPECT_TRUE(connections.asked.empty());
  EXPECT_EQ(owner.readPageHistoryTransition(nullptr, {"instance", "connection", 7}, true).error(),
            Failure::browserMethodUnavailable("browser.page.forward"));
}

}  // namespace
}  // namespace browser_provider
