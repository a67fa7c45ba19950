// The tab title read before a document export: the extension call as sent, and the answers taken or refused.
// The answers are shapes no real browser gives, so the extension's side is played in process.
#include <gtest/gtest.h>

#include "browser_provider/export/workspace/workspace_document_export.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

// Answers every extension call with `answer` and keeps what was sent; nothing else of a page session.
class TabAnswerConnection final : public PageSessionConnection {
 public:
  explicit TabAnswerConnection(std::expected<BrowserProgramJSONValue, Failure> answer) : answer_(std::move(answer)) {}
  std::expected<BrowserProgramJSONValue, Failure> call(const JsonObject& arguments) override {
    sent.push_back(arguments);
    return answer_;
  }
  std::expected<void, Failure> acquireDebuggerLease(std::int64_t, TimePoint) override { return unused(); }
  std::expected<void, Failure> releaseDebuggerLease(std::int64_t, TimePoint) override { return unused(); }
  std::expected<std::string, Failure> prepareFlatSessions(std::int64_t, TimePoint) override { return unused(); }
  std::expected<DebuggerFlatSessionSnapshot, Failure> flatSessionSnapshot(std::int64_t, TimePoint) override {
    return unused();
  }
  std::expected<std::optional<BrowserProgramJSONValue>, Failure> waitForDebuggerEvent(const std::string&,
                                                                                      TimePoint) override {
    return unused();
  }
  std::expected<void, Failure> unsubscribeDebuggerEvents(const std::string&, TimePoint) override { return unused(); }

  std::vector<JsonObject> sent;

 private:
  static std::unexpected<Failure> unused() { return std::unexpected(Failure::browserMethodUnavailable("unused")); }
  std::expected<BrowserProgramJSONValue, Failure> answer_;
};

TEST(TabTitleRead, AsksTabsGetWithoutATimeOutAndTakesOnlyThisTabsAnswer) {
  const auto invalid = std::unexpected(Failure::zurireviResponseInvalid("tabs.get", "tab-identity-or-title-invalid"));
  const std::pair<const char*, Json> refused[] = {
      {"another tab", JsonObject{{"id", 8}, {"windowId", 1}}},
      {"no window", JsonObject{{"id", 7}}},
      {"window zero", JsonObject{{"id", 7}, {"windowId", 0}}},
      {"window past 2^31-1", JsonObject{{"id", 7}, {"windowId", std::int64_t{2147483648}}}},
      {"id as text", JsonObject{{"id", "7"}, {"windowId", 1}}},
      {"title not a text", JsonObject{{"id", 7}, {"windowId", 1}, {"title", Json()}}},
      {"empty object", JsonObject{}},
      {"not an object", JsonArray{}},
  };
  for (const auto& [name, answer] : refused) {
    SCOPED_TRACE(name);
    TabAnswerConnection connection{BrowserProgramJSONValue(answer)};
    EXPECT_EQ(readTabTitle(connection, 7), invalid);
  }
  TabAnswerConnection titled{BrowserProgramJSONValue(
      JsonObject{{"id", std::uint64_t{7}}, {"windowId", 2147483647}, {"title", "Plan"}, {"url", "https://x"}})};
  const auto title = readTabTitle(titled, 7);
  ASSERT_TRUE(title);
  EXPECT_EQ(*title, std::optional<std::string>("Plan"));
  EXPECT_EQ(titled.sent, (std::vector<JsonObject>{JsonObject{{"namespace", "tabs"},
                                                             {"method", "get"},
                                                             {"arguments", JsonArray{7}},
                                                             {"resultContract", "required"},
                                                             {"interruptMethods", JsonArray{}},
                                                             {"preserveConnectionOnResponseSilence", false}}}));
  TabAnswerConnection untitled{BrowserProgramJSONValue(JsonObject{{"id", 7}, {"windowId", 1}})};
  const auto noTitle = readTabTitle(untitled, 7);
  ASSERT_TRUE(noTitle);
  EXPECT_EQ(*noTitle, std::nullopt);
  // The broker's own failure passes as it is.
  TabAnswerConnection gone{std::unexpected(Failure::zurireviAPIError("TARGET_GONE", "No tab with the id"))};
  EXPECT_EQ(readTabTitle(gone, 7), std::unexpected(Failure::zurireviAPIError("TARGET_GONE", "No tab with the id")));
}

}  // namespace
}  // namespace browser_provider
