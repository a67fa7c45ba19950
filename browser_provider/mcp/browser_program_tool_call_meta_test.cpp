#include "browser_provider/mcp/browser_program_tool_call_meta.hpp"

#include <gtest/gtest.h>

#include <string>

namespace browser_provider {
namespace {

std::optional<BrowserProgramToolCallContext> contextOf(std::string_view metaText) {
  const auto meta = decodeBrowserProgramJSON(metaText);
  EXPECT_TRUE(meta.has_value()) << metaText;
  return toolCallContextFromMeta(meta ? &*meta : nullptr);
}

std::string meta(std::string_view progressToken, std::string_view turnMetadata = R"({"session_id":"t","thread_id":"t","turn_id":"u"})",
                 std::string_view extra = "") {
  return R"({"callId":"c","progressToken":)" + std::string(progressToken) + R"(,"threadId":"t","x-vaded-turn-metadata":)" +
         std::string(turnMetadata) + std::string(extra) + "}";
}

TEST(BrowserProgramToolCallMetaTest, MetaMustHoldExactlyTheFourMembersOfTheirTypes) {
  struct MetaCase {
    const char* name;
    std::string meta;
    bool valid;
  };
  const MetaCase cases[] = {
      {"valid", meta("0"), true},
      {"largest token", meta("9223372036854775807"), true},
      {"token one above the largest", meta("9223372036854775808"), false},
      {"token as a string", meta(R"("1")"), false},
      {"negative token", meta("-1"), false},
      {"fractional token", meta("1.5"), false},
      {"extra turn metadata members", meta("1", R"({"session_id":"t","thread_id":"t","turn_id":"u","x":[1]})"), true},
      {"turn metadata without a turn", meta("1", R"({"session_id":"t","thread_id":"t"})"), false},
      {"turn identifier not a string", meta("1", R"({"session_id":"t","thread_id":"t","turn_id":1})"), false},
      {"turn metadata not an object", meta("1", "[]"), false},
      {"a fifth member", meta("1", R"({"session_id":"t","thread_id":"t","turn_id":"u"})", R"(,"extra":1)"), false},
      {"session of another thread", meta("1", R"({"session_id":"s","thread_id":"t","turn_id":"u"})"), false},
      {"empty turn identifier", meta("1", R"({"session_id":"t","thread_id":"t","turn_id":""})"), false},
      {"call identifier not a string", R"({"callId":1,"progressToken":1,"threadId":"t","x-vaded-turn-metadata":{"session_id":"t","thread_id":"t","turn_id":"u"}})", false},
      {"not an object", "[]", false},
  };
  for (const MetaCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(contextOf(testCase.meta).has_value(), testCase.valid);
  }
  EXPECT_EQ(toolCallContextFromMeta(nullptr), std::nullopt);
}

TEST(BrowserProgramToolCallMetaTest, ContextTakesTheTurnFromTheTurnMetadata) {
  const auto context = contextOf(meta("9223372036854775807"));
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->threadID, "t");
  EXPECT_EQ(context->turnID, "u");
  EXPECT_EQ(context->callID, "c");
  EXPECT_EQ(context->progressToken, 9'223'372'036'854'775'807ULL);
  EXPECT_EQ(context->browserSessionID, makeBrowserSessionID("t"));
}

}  // namespace
}  // namespace browser_provider
