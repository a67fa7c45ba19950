// The dispatch's reload entry up to the connection: its arguments, and the approval checks that refuse a
// call before any connection is asked for (no approval, another family's binding, another tab's approval).
#include "browser_provider/page_actions/page_reload/page_reload_actions.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

Json reloadArguments(std::int64_t tabID) {
  return JsonObject{{"target", BrowserPageTarget{"instance-1", "connection-1", tabID}.jsonValue()}};
}

TEST(PageReloadEntry, TakesTheTargetAlone) {
  EXPECT_TRUE(decodeReloadArguments(reloadArguments(5)));
  const auto invalid = Failure::workerProtocolViolation("browser.page.reload arguments invalid");
  JsonObject extra = *reloadArguments(5).ifObject();
  extra.emplace("ignoreCache", true);
  for (const Json& arguments : {Json(JsonObject{}), Json(extra), Json(foundation::JsonArray{}), Json("target")}) {
    const auto decoded = decodeReloadArguments(arguments);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), invalid);
  }
  const auto badTarget = decodeReloadArguments(JsonObject{{"target", JsonObject{{"tabId", 5}}}});
  ASSERT_FALSE(badTarget);
  EXPECT_EQ(badTarget.error(), Failure::workerProtocolViolation("page.reload target arguments invalid"));
}

TEST(PageReloadEntry, RefusesAnApprovalThatIsNotThisReloadsBeforeAskingForAConnection) {
  PageActionEntries entries;
  addPageReloadActions(entries, PageActionServices{std::make_shared<foundation::VirtualClock>(), nullptr});
  const PageActionEntry* entry = entries.find("browser.page.reload");
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->prepareApproval);
  testing::SingleConnection connections(nullptr, nullptr);
  connections.refusal = Failure::tabNotFound("TARGET_GONE", "no tab");
  auto invocation = page_state_testing::newInvocationContext();
  const BrowserPageMainFrame source{"F1", "L1", "https://a.test/"};
  const auto tab5 = BrowserPageTarget{"instance-1", "connection-1", 5};
  const auto reloadOfTab5 = *BrowserProgramActionApprovalRequest::makeReload(tab5, source, reloadArguments(5), "s-1");
  BrowserPagePointerMoveBinding move{tab5, source, {10, 10}, 0, std::nullopt, std::nullopt, false, false};
  const Json moveArguments = JsonObject{{"target", tab5.jsonValue()}, {"x", 10}, {"y", 10}};
  const auto pointerMove = *BrowserProgramActionApprovalRequest::makePointerMove(move, moveArguments, "s-1");
  const std::vector<std::tuple<std::string, const BrowserProgramActionApprovalRequest*, Json, std::string>> rows = {
      {"no approval", nullptr, reloadArguments(5), "page.reload approval document binding missing"},
      {"a pointer move's approval", &pointerMove, reloadArguments(5), "page.reload approval document binding missing"},
      {"tab 5's approval for tab 6", &reloadOfTab5, reloadArguments(6), "page.reload approval binding invalid"},
      {"invalid arguments first", nullptr, JsonObject{}, "browser.page.reload arguments invalid"},
  };
  for (const auto& [name, approval, arguments, message] : rows) {
    auto result = entry->execute(
        BrowserOwnedCall{"browser.page.reload", arguments, invocation.get(), approval, nullptr, nullptr, nullptr,
                         connections});
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), Failure::workerProtocolViolation(message)) << name;
  }
  EXPECT_TRUE(connections.asked.empty());
  // The matching approval passes its checks and meets the connection's refusal.
  auto approved = entry->execute(BrowserOwnedCall{"browser.page.reload", reloadArguments(5), invocation.get(),
                                                  &reloadOfTab5, nullptr, nullptr, nullptr, connections});
  ASSERT_FALSE(approved);
  EXPECT_EQ(approved.error(), *connections.refusal);
  EXPECT_EQ(connections.asked.size(), 1U);
}

}  // namespace
}  // namespace browser_provider
