#include "app/agent_ids/agent_dynamic_tool_call_id.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/repeated_text.hpp"

namespace wayfern {
namespace {

using foundation::testing::repeatedPiece;

TEST(AgentDynamicToolCallID, TheLimitCountsUTF8BytesAndTheTextIsKeptUnchanged) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {repeatedPiece("a", 256), true},
      {repeatedPiece("a", 257), false},
      {repeatedPiece("\xE2\x82\xAC", 85), true},   // 255 bytes
      {repeatedPiece("\xE2\x82\xAC", 100), false},  // 100 characters, 300 bytes
      {"  call 1 ", true},
  };
  for (const auto& [text, valid] : cases) {
    const auto id = AgentDynamicToolCallID::make(text);
    ASSERT_EQ(id.has_value(), valid) << text.size() << " bytes";
    if (id) {
      EXPECT_EQ(id->rawValue, text);
    }
  }
}

TEST(AgentDynamicToolCallID, CanonicallyEquivalentTextsNameTheSameCall) {
  const AgentDynamicToolCallID composed{"call-caf\u00e9"};
  const AgentDynamicToolCallID decomposed{"call-cafe\u0301"};
  EXPECT_EQ(composed, decomposed);
  EXPECT_NE(composed, AgentDynamicToolCallID{"call-cafe"});
  const std::unordered_set<AgentDynamicToolCallID> calls{composed, decomposed};
  EXPECT_EQ(calls.size(), 1u);
}

TEST(AgentDynamicToolCallID, StoresTheTextUnderRawValueAndReadsItWithoutTheLengthLimit) {
  EXPECT_EQ(*foundation::writeJson(toJSON(AgentDynamicToolCallID{"call_7"})), R"({"rawValue":"call_7"})");
  const struct {
    std::string json;
    std::optional<std::string> text;
  } cases[] = {
      {R"({"rawValue":"call_7","other":1})", "call_7"},
      {R"({"rawValue":""})", ""},
      {R"({"rawValue":")" + repeatedPiece("a", 300) + R"("})", repeatedPiece("a", 300)},
      {R"({"rawValue":7})", std::nullopt},
      {R"({})", std::nullopt},
      {R"("call_7")", std::nullopt},
  };
  for (const auto& [json, text] : cases) {
    SCOPED_TRACE(json);
    const auto read = foundation::decodeJSON<AgentDynamicToolCallID>(*foundation::readJson(json));
    ASSERT_EQ(read.has_value(), text.has_value());
    if (text) {
      EXPECT_EQ(read->rawValue, *text);
    }
  }
}

}  // namespace
}  // namespace wayfern
