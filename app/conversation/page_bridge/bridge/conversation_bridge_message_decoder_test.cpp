#include "app/conversation/page_bridge/bridge/conversation_bridge_message_decoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/conversation/page_bridge/bridge/conversation_bridge_request_key.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Failure = ConversationWebItemFailure;
constexpr std::string_view kGeneration = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";

foundation::Json validBody() {
  return foundation::JsonObject{{"kind", "threadTurnStart"},
                                {"generation", std::string(kGeneration)},
                                {"requestID", "r-1"},
                                {"deadlineMilliseconds", 30000},
                                {"params", foundation::JsonObject{{"text", "hi"}}},
                                {"extra", "ignored"}};
}

foundation::Json withMember(std::string_view key, std::optional<foundation::Json> value) {
  foundation::Json body = validBody();
  if (value) {
    (*body.ifObject())[std::string(key)] = std::move(*value);
  } else {
    body.ifObject()->erase(std::string(key));
  }
  return body;
}

std::string repeated(std::string_view unit, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += unit;
  return text;
}

TEST(ConversationBridgeMessageDecoder, DecodesAValidCommand) {
  const auto command = ConversationBridgeMessageDecoder{}.decode(validBody());
  ASSERT_TRUE(command.has_value()) << command.error().plainText();
  EXPECT_EQ(command->generation.text(), kGeneration);
  EXPECT_EQ(command->requestID, "r-1");
  EXPECT_EQ(command->kind, ConversationBridgeCommandKind::threadTurnStart);
  EXPECT_EQ(command->deadlineMilliseconds, 30000u);
  EXPECT_EQ(command->params, (foundation::Json(foundation::JsonObject{{"text", "hi"}})));
}

TEST(ConversationBridgeMessageDecoder, RejectsInTheOrderOfItsChecks) {
  const std::optional<foundation::Json> missing;
  const struct {
    const char* what;
    foundation::Json body;
    Failure::Case failure;
  } cases[] = {
      {"not an object", foundation::JsonArray{}, Failure::Case::invalidBridgeMessage},
      {"no generation", withMember("generation", missing), Failure::Case::invalidBridgeMessage},
      {"generation not a UUID", withMember("generation", "0A1B2C3D4E5F40618273-94A5B6C7D8E9"),
       Failure::Case::invalidBridgeMessage},
      {"generation a number", withMember("generation", 5), Failure::Case::invalidBridgeMessage},
      {"empty request id", withMember("requestID", ""), Failure::Case::invalidBridgeMessage},
      {"request id a number", withMember("requestID", 7), Failure::Case::invalidBridgeMessage},
      {"kind in other letter case", withMember("kind", "ThreadTurnStart"), Failure::Case::invalidBridgeMessage},
      {"kind missing", withMember("kind", missing), Failure::Case::invalidBridgeMessage},
      {"deadline missing", withMember("deadlineMilliseconds", missing), Failure::Case::invalidBridgeMessage},
      {"deadline a string", withMember("deadlineMilliseconds", "1000"), Failure::Case::invalidBridgeMessage},
      {"params missing", withMember("params", missing), Failure::Case::invalidBridgeMessage},
      {"request id of 129 characters", withMember("requestID", repeated("a", 129)),
       Failure::Case::invalidBridgeRequestID},
      {"deadline above the maximum", withMember("deadlineMilliseconds", 300001), Failure::Case::invalidBridgeDeadline},
      {"deadline zero", withMember("deadlineMilliseconds", 0), Failure::Case::invalidBridgeDeadline},
      {"deadline negative", withMember("deadlineMilliseconds", -5), Failure::Case::invalidBridgeDeadline},
      {"deadline fractional", withMember("deadlineMilliseconds", 2.5), Failure::Case::invalidBridgeDeadline},
      {"deadline a boolean", withMember("deadlineMilliseconds", true), Failure::Case::invalidBridgeDeadline},
      {"deadline beyond signed integers", withMember("deadlineMilliseconds", 18446744073709551615ULL),
       Failure::Case::invalidBridgeDeadline},
  };
  for (const auto& testCase : cases) {
    const auto result = ConversationBridgeMessageDecoder{}.decode(testCase.body);
    ASSERT_FALSE(result.has_value()) << testCase.what;
    EXPECT_EQ(result.error().kind(), testCase.failure) << testCase.what;
  }

  // A request id that is too long and a bad deadline: the request id is checked first.
  foundation::Json both = withMember("requestID", repeated("a", 200));
  (*both.ifObject())["deadlineMilliseconds"] = 0;
  EXPECT_EQ(ConversationBridgeMessageDecoder{}.decode(both).error().kind(), Failure::Case::invalidBridgeRequestID);
  // An unknown kind is found before a request id that is too long.
  (*both.ifObject())["kind"] = "noSuchKind";
  EXPECT_EQ(ConversationBridgeMessageDecoder{}.decode(both).error().kind(), Failure::Case::invalidBridgeMessage);
}

TEST(ConversationBridgeMessageDecoder, AcceptsTheEdgesOfItsLimits) {
  const struct {
    const char* what;
    foundation::Json body;
  } cases[] = {
      {"128 characters", withMember("requestID", repeated("a", 128))},
      {"128 accented characters of more than 128 bytes", withMember("requestID", repeated("e\xCC\x81", 128))},
      {"128 emoji", withMember("requestID", repeated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 128))},
      {"the longest deadline", withMember("deadlineMilliseconds", 300000)},
      {"the shortest deadline", withMember("deadlineMilliseconds", 1)},
      {"a whole deadline written as a fraction", withMember("deadlineMilliseconds", 1000.0)},
      {"lower-case generation", withMember("generation", "0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9")},
      {"params null", withMember("params", nullptr)},
      {"params a number", withMember("params", 5)},
      {"params a string", withMember("params", "x")},
  };
  for (const auto& testCase : cases) {
    const auto result = ConversationBridgeMessageDecoder{}.decode(testCase.body);
    EXPECT_TRUE(result.has_value()) << testCase.what << ": " << result.error().plainText();
  }
  EXPECT_EQ(ConversationBridgeMessageDecoder{}.decode(withMember("deadlineMilliseconds", 1000.0))->deadlineMilliseconds,
            1000u);
  EXPECT_TRUE(ConversationBridgeMessageDecoder{}.decode(withMember("params", nullptr))->params.isNull());
}

TEST(ConversationBridgeMessageDecoder, ParamsThatCannotBeWrittenAreAnInvalidMessage) {
  const auto result = ConversationBridgeMessageDecoder{}.decode(
      withMember("params", foundation::JsonObject{{"n", std::numeric_limits<double>::infinity()}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), Failure::Case::invalidBridgeMessage);
}

TEST(ConversationBridgeCommandKind, WireNamesRoundTripExactly) {
  for (const auto kind : foundation::allCases<ConversationBridgeCommandKind>()) {
    EXPECT_EQ(conversationBridgeCommandKind(rawValue(kind)), kind);
  }
  EXPECT_EQ(conversationBridgeCommandKind("threadturnstart"), std::nullopt);
  EXPECT_EQ(conversationBridgeCommandKind(""), std::nullopt);
}

TEST(ConversationBridgeRequestKey, TheSameRequestIDOfTwoDocumentsIsTwoKeys) {
  const ConversationBridgeRequestKey first{ConversationDocumentGeneration::random(), "r-1"};
  const ConversationBridgeRequestKey second{ConversationDocumentGeneration::random(), "r-1"};
  EXPECT_NE(first, second);
  EXPECT_EQ(first, (ConversationBridgeRequestKey{first.generation, "r-1"}));
  EXPECT_EQ(std::hash<ConversationBridgeRequestKey>{}(first),
            std::hash<ConversationBridgeRequestKey>{}(ConversationBridgeRequestKey{first.generation, "r-1"}));
}

}  // namespace
}  // namespace wayfern
