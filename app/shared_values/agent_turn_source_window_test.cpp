#include "app/shared_values/agent_turn_source_window.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Kind = foundation::DecodingFailure::Kind;

foundation::Decoded<AgentTurnSourceWindow> decode(std::string_view text) {
  return foundation::decodeJSON<AgentTurnSourceWindow>(*foundation::readJson(text));
}

TEST(AgentTurnSourceWindow, WritesAllThreeKeysAndReadsThemBack) {
  const AgentTurnSourceWindow window{4294967295u, "Notes \"draft\"", "org.example.notes"};
  EXPECT_EQ(*foundation::writeJson(toJSON(window)),
            R"({"applicationDisplayName":"Notes \"draft\"","bundleIdentifier":"org.example.notes","windowID":4294967295})");
  EXPECT_EQ(foundation::decodeJSON<AgentTurnSourceWindow>(toJSON(window)), window);
  EXPECT_EQ(decode(R"({"windowID":0,"applicationDisplayName":"","bundleIdentifier":"","extra":1})"),
            (AgentTurnSourceWindow{0, "", ""}));
}

TEST(AgentTurnSourceWindow, EqualOnlyWhenAllFieldsAreEqual) {
  const AgentTurnSourceWindow window{7, "Notes", "org.example.notes"};
  EXPECT_EQ(window, (AgentTurnSourceWindow{7, "Notes", "org.example.notes"}));
  EXPECT_NE(window, (AgentTurnSourceWindow{8, "Notes", "org.example.notes"}));
  EXPECT_NE(window, (AgentTurnSourceWindow{7, "notes", "org.example.notes"}));
  EXPECT_NE(window, (AgentTurnSourceWindow{7, "Notes", "org.example.Notes"}));
}

TEST(AgentTurnSourceWindow, RejectsMissingOrMistypedMembers) {
  const struct {
    std::string_view json;
    Kind kind;
  } cases[] = {
      {R"({"windowID":7,"applicationDisplayName":"Notes"})", Kind::keyNotFound},
      {R"({"windowID":7,"bundleIdentifier":"b"})", Kind::keyNotFound},
      {R"({"applicationDisplayName":"Notes","bundleIdentifier":"b"})", Kind::keyNotFound},
      {R"({"windowID":"7","applicationDisplayName":"Notes","bundleIdentifier":"b"})", Kind::typeMismatch},
      {R"({"windowID":7.5,"applicationDisplayName":"Notes","bundleIdentifier":"b"})", Kind::typeMismatch},
      {R"({"windowID":-1,"applicationDisplayName":"Notes","bundleIdentifier":"b"})", Kind::dataCorrupted},
      {R"({"windowID":4294967296,"applicationDisplayName":"Notes","bundleIdentifier":"b"})", Kind::dataCorrupted},
      {R"({"windowID":7,"applicationDisplayName":null,"bundleIdentifier":"b"})", Kind::valueNotFound},
      {R"({"windowID":7,"applicationDisplayName":"Notes","bundleIdentifier":3})", Kind::typeMismatch},
      {R"([7,"Notes","b"])", Kind::typeMismatch},
  };
  for (const auto& [json, kind] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = decode(json);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
  }
}

}  // namespace
}  // namespace wayfern
