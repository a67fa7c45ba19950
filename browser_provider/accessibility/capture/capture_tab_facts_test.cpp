#include "browser_provider/accessibility/capture/capture_tab_facts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/accessibility/capture/testing/ax_failure_evidence.hpp"
#include "browser_provider/accessibility/capture/testing/tab_facts_connection.hpp"
#include "browser_provider/locator/frame_scope/testing/scripted_page_commands.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

constexpr std::int64_t kFactsTab = 41;

struct TabFactsBed {
  explicit TabFactsBed(std::vector<BrowserProgramJSONValue> answers)
      : page([](const auto&) { return std::nullopt; }),
        connection(page, [answers = std::move(answers)](std::size_t n) { return answers.at(n); }),
        session(connection, clock, BrowserPageTarget{"i", "c", kFactsTab}, CorvaneZurireviPageOperation::inspect,
                clock.now() + std::chrono::seconds(25)) {}
  foundation::SystemClock clock;
  testing::ScriptedPageCommands page;
  testing::TabFactsConnection connection;
  CorvaneZurireviDebuggerPageSession session;
};

BrowserProgramJSONValue facts(foundation::JsonObject members) { return BrowserProgramJSONValue(std::move(members)); }

BrowserProgramJSONValue withMember(foundation::JsonObject members, const std::string& key, foundation::Json value) {
  members[key] = std::move(value);
  return facts(std::move(members));
}

TEST(AXCaptureTabFacts, TheFirstReadingNeedsTheTabAWindowAndTheActiveFlag) {
  const foundation::JsonObject good{{"id", kFactsTab}, {"windowId", 3}, {"active", true}, {"url", "https://a.test/"}};
  const auto with = [&](std::string key, foundation::Json value) { return withMember(good, key, std::move(value)); };
  auto without = good;
  without.erase("active");
  const std::vector<BrowserProgramJSONValue> refused{
      with("windowId", 0),   with("windowId", -2),
      with("windowId", "3"), with("id", std::to_string(kFactsTab)),
      with("id", 42),        with("active", 1),
      facts(without),        BrowserProgramJSONValue(foundation::JsonArray{}),
  };
  for (const auto& answer : refused) {
    TabFactsBed bed({answer});
    auto read = readCaptureTabFacts(bed.session);
    ASSERT_FALSE(read);
    EXPECT_EQ(testing::axFailureEvidence(read.error()), "browser.ax.canonical.capture/tab-facts-invalid");
  }

  TabFactsBed bed({with("windowId", std::uint64_t{3})});
  auto read = readCaptureTabFacts(bed.session);
  ASSERT_TRUE(read) << read.error().code();
  EXPECT_EQ(read->windowID, 3);
  EXPECT_TRUE(read->active);
  const auto& call = bed.connection.tabCalls.at(0);
  EXPECT_EQ(call.at("arguments"), foundation::Json(foundation::JsonArray{kFactsTab}));
  EXPECT_EQ(call.at("resultContract"), foundation::Json("required"));
  EXPECT_EQ(call.at("preserveConnectionOnResponseSilence"), foundation::Json(false));
  const auto timeout = integerValue(call.at("timeoutMs"));
  ASSERT_TRUE(timeout);
  EXPECT_GT(*timeout, 24'000);
  EXPECT_LE(*timeout, 25'000);
}

TEST(AXCaptureTabFacts, TheSecondReadingMustShowTheSameTabWindowAndURL) {
  const foundation::JsonObject first{{"id", kFactsTab}, {"windowId", 3}, {"active", false}, {"url", "https://a.test/"}};
  const auto with = [&](std::string key, foundation::Json value) { return withMember(first, key, std::move(value)); };
  auto noURL = first;
  noURL.erase("url");
  struct Case {
    BrowserProgramJSONValue before;
    BrowserProgramJSONValue after;
    bool unchanged;
  };
  const std::vector<Case> cases{
      {facts(first), with("active", true), true}, {facts(noURL), facts(noURL), true},
      {facts(first), with("windowId", 4), false}, {facts(first), with("url", "https://a.test/next"), false},
      {facts(first), facts(noURL), false},        {facts(noURL), facts(first), false},
      {facts(first), with("id", 40), false},      {facts(first), BrowserProgramJSONValue(nullptr), false},
  };
  for (const auto& c : cases) {
    TabFactsBed bed({c.before, c.after});
    auto read = readCaptureTabFacts(bed.session);
    ASSERT_TRUE(read);
    auto checked = verifyCaptureTabFactsUnchanged(bed.session, *read);
    EXPECT_EQ(checked.has_value(), c.unchanged) << encodedData(c.after).value_or("");
    if (!checked) {
      EXPECT_EQ(testing::axFailureEvidence(checked.error()), "browser.ax.canonical.capture/tab-changed-during-capture");
    }
  }
}

TEST(AXCaptureTabFacts, ABrokerFailureOrAPassedDeadlineIsPassedOn) {
  testing::ScriptedPageCommands page([](const auto&) { return std::nullopt; });
  testing::TabFactsConnection connection(
      page, [](std::size_t) -> std::expected<BrowserProgramJSONValue, BrowserProgramFailure> {
        return std::unexpected(BrowserProgramFailure::documentChanged());
      });
  foundation::SystemClock clock;
  CorvaneZurireviDebuggerPageSession live(connection, clock, BrowserPageTarget{"i", "c", kFactsTab},
                                          CorvaneZurireviPageOperation::inspect, clock.now() + std::chrono::seconds(5));
  auto failed = readCaptureTabFacts(live);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), BrowserProgramFailure::Case::documentChanged);

  CorvaneZurireviDebuggerPageSession late(connection, clock, BrowserPageTarget{"i", "c", kFactsTab},
                                          CorvaneZurireviPageOperation::inspect, clock.now() - std::chrono::seconds(1));
  auto expired = readCaptureTabFacts(late);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().kind(), BrowserProgramFailure::Case::browserCommandDeadlineExceeded);
  EXPECT_EQ(connection.tabCalls.size(), 1u);
}

}  // namespace
}  // namespace browser_provider
