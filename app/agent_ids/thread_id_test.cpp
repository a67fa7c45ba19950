#include "app/agent_ids/thread_id.hpp"

#include <gtest/gtest.h>

#include <span>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using TurnIDFailureCase = AgentTurnIDValidationFailure::Case;
using Kind = foundation::DecodingFailure::Kind;

// The euro sign (three UTF-8 bytes) `count` times.
std::string euros(std::size_t count) {
  std::string text;
  while (count-- > 0) text += "\u20AC";
  return text;
}

TEST(ThreadID, AcceptsAnyNonEmptyTextUnchanged) {
  for (const std::string& value : {std::string(" "), std::string("thr\nead\t"), std::string(10'000, 'x'),
                                   std::string("\u200B")}) {
    const auto id = ThreadID::initValidatingAppServerValue(value);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->rawValue(), value);
  }
  EXPECT_EQ(ThreadID::initValidatingAppServerValue(""), std::unexpected(ThreadIDValidationFailure::emptyAppServerValue));
}

TEST(AgentTurnID, ValidatesLengthThenCharacters) {
  const struct {
    const char* name;
    std::string value;
    std::optional<AgentTurnIDValidationFailure> expected;
  } cases[] = {
      {"256 ASCII bytes", std::string(256, 'a'), std::nullopt},
      {"257 ASCII bytes", std::string(257, 'a'),
       AgentTurnIDValidationFailure{TurnIDFailureCase::byteLimitExceeded, 256, 257}},
      {"86 three-byte characters", euros(86),
       AgentTurnIDValidationFailure{TurnIDFailureCase::byteLimitExceeded, 256, 258}},
      {"85 three-byte characters and one byte", euros(85) + "a", std::nullopt},
      {"empty", "", AgentTurnIDValidationFailure{TurnIDFailureCase::emptyAppServerValue}},
      {"300 bytes with a line feed", std::string(299, 'a') + "\n",
       AgentTurnIDValidationFailure{TurnIDFailureCase::byteLimitExceeded, 256, 300}},
      {"line feed", "turn\n1", AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"tab", "\tturn", AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"delete", "turn\x7F", AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"next line (C1 control)", "turn\u0085", AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"trailing zero-width space", "turn\u200B", AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"byte-order mark", "\uFEFFturn", AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"soft hyphen", "tu\u00ADrn", AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"emoji joined by a zero-width joiner", "\U0001F469\u200D\U0001F4BB",
       AgentTurnIDValidationFailure{TurnIDFailureCase::controlCharacter}},
      {"accented letter", "tour-\u00E9t\u00E9", std::nullopt},
      {"single-scalar emoji", "\U0001F600", std::nullopt},
      {"blanks around", " turn ", std::nullopt},
  };
  for (const auto& [name, value, expected] : cases) {
    SCOPED_TRACE(name);
    const auto id = AgentTurnID::initValidatingAppServerValue(value);
    if (expected) {
      EXPECT_EQ(id, std::unexpected(*expected));
    } else {
      ASSERT_TRUE(id);
      EXPECT_EQ(id->rawValue(), value);  // no trimming, no normalisation
    }
  }
}

TEST(AgentTurnID, ComparesTextsExactly) {
  // "é" precomposed and decomposed are canonically equivalent but different identifiers.
  EXPECT_NE(*AgentTurnID::initValidatingAppServerValue("\u00E9"), *AgentTurnID::initValidatingAppServerValue("e\u0301"));
  EXPECT_NE(*ThreadID::initValidatingAppServerValue("T"), *ThreadID::initValidatingAppServerValue("t"));
}

TEST(ThreadAndTurnIDs, HashByTheirText) {
  const std::unordered_set<ThreadID> threads{*ThreadID::initValidatingAppServerValue("a"),
                                             *ThreadID::initValidatingAppServerValue("b"),
                                             *ThreadID::initValidatingAppServerValue("a")};
  EXPECT_EQ(threads.size(), 2u);
  const std::unordered_set<AgentTurnID> turns{*AgentTurnID::initValidatingAppServerValue("a"),
                                              *AgentTurnID::initValidatingAppServerValue("a")};
  EXPECT_EQ(turns.size(), 1u);
}

TEST(ThreadAndTurnIDs, AreWrittenAsPlainStrings) {
  EXPECT_EQ(*foundation::writeJson(toJSON(*ThreadID::initValidatingAppServerValue("th \"1\""))), R"("th \"1\"")");
  EXPECT_EQ(*foundation::writeJson(toJSON(*AgentTurnID::initValidatingAppServerValue("turn-1"))), R"("turn-1")");
}

struct ThreadIdDecodeCase {
  std::string_view json;
  std::optional<std::string> value;  // the decoded text, or nothing when decoding fails
  Kind kind = Kind::dataCorrupted;
  std::string_view description = {};  // checked when given; type mismatches keep the foundation's wording
};

template <class Identifier>
void checkDecoding(std::span<const ThreadIdDecodeCase> cases) {
  for (const auto& [json, value, kind, description] : cases) {
    SCOPED_TRACE(json);
    const auto decoded = foundation::decodeJSON<Identifier>(*foundation::readJson(json));
    if (value) {
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->rawValue(), *value);
    } else {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error().kind, kind);
      if (!description.empty()) {
        EXPECT_EQ(decoded.error().description, description);
      }
    }
  }
}

TEST(ThreadID, DecodesNonEmptyStrings) {
  const ThreadIdDecodeCase cases[] = {
      {R"(" ")", " "},
      {R"("thread-1")", "thread-1"},
      {R"("a\nb")", "a\nb"},
      {R"("")", std::nullopt, Kind::dataCorrupted, "app-server ThreadID must be a non-empty string"},
      {"7", std::nullopt, Kind::typeMismatch},
  };
  checkDecoding<ThreadID>(cases);
}

TEST(AgentTurnID, DecodesOnlyValidTurnIdentifiers) {
  const std::string tooLong = "\"" + std::string(257, 'a') + "\"";
  const ThreadIdDecodeCase cases[] = {
      {R"("turn-1")", "turn-1"},
      {R"("")", std::nullopt, Kind::dataCorrupted, "Invalid app-server TurnID"},
      {tooLong, std::nullopt, Kind::dataCorrupted, "Invalid app-server TurnID"},
      {R"("a\tb")", std::nullopt, Kind::dataCorrupted, "Invalid app-server TurnID"},
      {R"("a\u200bb")", std::nullopt, Kind::dataCorrupted, "Invalid app-server TurnID"},
      {"7", std::nullopt, Kind::typeMismatch},
  };
  checkDecoding<AgentTurnID>(cases);
}

}  // namespace
}  // namespace wayfern
