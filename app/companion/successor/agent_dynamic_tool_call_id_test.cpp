#include "app/companion/successor/agent_dynamic_tool_call_id.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace wayfern
