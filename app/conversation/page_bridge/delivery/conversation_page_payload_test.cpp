#include "app/conversation/page_bridge/delivery/conversation_page_payload.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

std::string joinedFrames(const ConversationPagePayload::Framed& framed) {
  std::string joined;
  for (const auto& frame : framed.base64Frames) joined += foundation::base64Decode(frame).value();
  return joined;
}

TEST(ConversationPagePayload, CutsTextsAbove196608BytesIntoFramesOf147456Bytes) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> frameBytes;  // empty: sent whole
  };
  for (const auto& testCase : std::vector<Case>{{196'608, {}},
                                                {196'609, {147'456, 49'153}},
                                                {294'912, {147'456, 147'456}},
                                                {294'913, {147'456, 147'456, 1}}}) {
    const std::string text(testCase.bytes, 'a');
    const auto payload = ConversationPagePayload::fromText(text);
    if (testCase.frameBytes.empty()) {
      EXPECT_EQ(std::get<ConversationPagePayload::Whole>(payload.value).json, text) << testCase.bytes;
      continue;
    }
    const auto& framed = std::get<ConversationPagePayload::Framed>(payload.value);
    ASSERT_EQ(framed.base64Frames.size(), testCase.frameBytes.size()) << testCase.bytes;
    for (std::size_t index = 0; index < framed.base64Frames.size(); ++index) {
      EXPECT_EQ(foundation::base64Decode(framed.base64Frames[index])->size(), testCase.frameBytes[index]);
    }
    EXPECT_EQ(framed.base64Frames.front().size(), 196'608U);
    EXPECT_EQ(joinedFrames(framed), text);
  }
}

TEST(ConversationPagePayload, AFrameBoundaryMaySplitACharacterAndTheJoinedBytesAreTheTextAgain) {
  // "é" takes bytes 147,455 and 147,456: the first frame ends inside it.
  const std::string text = std::string(147'455, 'a') + "\xC3\xA9" + std::string(60'000, 'b');
  const auto payload = ConversationPagePayload::fromText(text);
  const auto& framed = std::get<ConversationPagePayload::Framed>(payload.value);
  EXPECT_EQ(foundation::base64Decode(framed.base64Frames[0])->back(), '\xC3');
  EXPECT_EQ(foundation::base64Decode(framed.base64Frames[1])->front(), '\xA9');
  EXPECT_EQ(joinedFrames(framed), text);
}

TEST(ConversationPagePayload, EncodesCompactSortedJsonAndRefusesWhatJsonCannotHold) {
  const auto payload = ConversationPagePayload::encode(VadedJSONObject{{"type", "x"}, {"a", VadedJSONArray{1, "é"}}});
  EXPECT_EQ(std::get<ConversationPagePayload::Whole>(payload->value).json, R"({"a":[1,"é"],"type":"x"})");
  EXPECT_FALSE(ConversationPagePayload::encode(VadedJSONObject{{"n", std::numeric_limits<double>::infinity()}}));
}

}  // namespace
}  // namespace wayfern
