#include "browser_provider/approvals/action_approval/approval_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

const std::string kEllipsis = "\u2026";
const std::string kReplacement = "\uFFFD";
// Man, skin tone, selector, joiner, woman, skin tone, joiner, girl: one emoji sequence.
const std::string kFamily = "\U0001F468\U0001F3FD\uFE0F\u200D\U0001F469\U0001F3FB\u200D\U0001F467";

TEST(ApprovalText, PresentationTextCleansJoinersFormatAndControlCharacters) {
  struct Case {
    std::string name;
    std::string input;
    std::string text;
  };
  const Case cases[] = {
      {"emoji family survives whole", "a " + kFamily + " b", "a " + kFamily + " b"},
      {"joiner between letters", "a\u200Db", "a" + kReplacement + "b"},
      {"joiner first", "\u200D\U0001F466", kReplacement + "\U0001F466"},
      {"joiner last", "\U0001F466\u200D", "\U0001F466" + kReplacement},
      {"joiner after a pictograph before a letter", "\U0001F466\u200Dx", "\U0001F466" + kReplacement + "x"},
      {"only modifiers before the joiner", "\U0001F3FB\uFE0F\u200D\U0001F466",
       "\U0001F3FB\uFE0F" + kReplacement + "\U0001F466"},
      {"other format characters", "x\u200By\u202Ez", "x" + kReplacement + "y" + kReplacement + "z"},
      {"tab and line feed", "a\tb\nc\x7F", "a b c "},
      {"plain text", "Submit order", "Submit order"},
  };
  for (const auto& c : cases) {
    const auto result = approvalPresentationText(c.input);
    EXPECT_EQ(result.text, c.text) << c.name;
    EXPECT_FALSE(result.truncated) << c.name;
  }
}

TEST(ApprovalText, PresentationTextKeepsWholeCharactersWithin255UTF16Units) {
  struct Case {
    std::string name;
    std::string input;
    std::string text;
    bool truncated;
  };
  const std::string accented = "e\u0301";  // one character of two units
  const Case cases[] = {
      {"300 letters", std::string(300, 'a'), std::string(255, 'a') + kEllipsis, true},
      {"exactly 255 letters", std::string(255, 'a'), std::string(255, 'a'), false},
      {"256 letters", std::string(256, 'a'), std::string(255, 'a') + kEllipsis, true},
      {"emoji crossing the limit", std::string(254, 'a') + "\U0001F600", std::string(254, 'a') + kEllipsis, true},
      {"emoji ending at the limit", std::string(253, 'a') + "\U0001F600", std::string(253, 'a') + "\U0001F600", false},
      {"accent is never split from its letter", std::string(254, 'a') + accented, std::string(254, 'a') + kEllipsis,
       true},
      {"empty", "", "", false},
      // One character longer than any piece of the text looked at first.
      {"a letter with 300 accents", "a" + [] {
         std::string accents;
         for (int i = 0; i < 300; ++i) accents += "\u0301";
         return accents;
       }() + "b", kEllipsis, true},
      {"long text with controls after the cut", std::string(5000, 'a') + "\t\u200B", std::string(255, 'a') + kEllipsis,
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(approvalPresentationText(c.input), (ApprovalPresentationText{c.text, c.truncated})) << c.name;
  }
}

TEST(ApprovalText, MessageLineShowsControlAndFormatCharactersAsSpacesAndKeeps256Characters) {
  struct Case {
    std::string input;
    std::string line;
  };
  const Case cases[] = {
      {"Log\tin\nnow", "Log in now"},
      {"a\u200Db\u00ADc", "a b c"},
      {std::string(300, 'x'), std::string(256, 'x')},
      {std::string(255, 'x') + "e\u0301yz", std::string(255, 'x') + "e\u0301"},
      {std::string(20000, 'x') + "\t", std::string(256, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(approvalMessageLine(c.input), c.line) << c.input;
  // The 256th character holds more marks than the piece of the text looked at first.
  std::string marks;
  for (int mark = 0; mark < 3000; ++mark) marks += "\u0301";
  EXPECT_EQ(approvalMessageLine(std::string(255, 'x') + "e" + marks + "\tz"), std::string(255, 'x') + "e" + marks);
  // In a message a joiner is a format character like any other.
  EXPECT_EQ(replacingControlCharacters("\U0001F468\u200D\U0001F469"), "\U0001F468 \U0001F469");
}

TEST(ApprovalText, ValuePreviewEscapesControlsBeforeBounding) {
  struct Case {
    std::string value;
    std::string preview;
    bool truncated;
  };
  const Case cases[] = {
      {"a\tb", "a\\tb", false},
      {"line\nnext\rend", "line\\nnext\\rend", false},
      {"C:\\temp", "C:\\\\temp", false},
      {"\x1B[0m", "\\u001B[0m", false},
      {std::string("\x01") + "\x7F", "\\u0001\\u007F", false},
      {"caf\u00E9 \u200Bx", "caf\u00E9 " + kReplacement + "x", false},
      {std::string(255, 'v'), std::string(255, 'v'), false},
      {std::string(256, 'v'), std::string(255, 'v') + "\u2026", true},
      {std::string(70000, 'v'), std::string(255, 'v') + "\u2026", true},
      // 128 tabs escape to 256 characters: the preview holds the first 255 and the ellipsis.
      {std::string(128, '\t'), [] {
         std::string escaped;
         for (int i = 0; i < 127; ++i) escaped += "\\t";
         return escaped + "\\" + "\u2026";
       }(),
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(approvalValuePreview(c.value), (ApprovalPresentationText{c.preview, c.truncated}));
}

TEST(ApprovalText, NumbersAreWrittenAsTheUserReadsThem) {
  struct Case {
    double value;
    std::string pages;
    std::string coordinate;
  };
  const Case cases[] = {
      {3, "3", "3.0"},         {2.5, "2.5", "2.5"},     {0.1, "0.1", "0.1"},         {10, "10", "10.0"},
      {120, "120", "120.0"},   {33.5, "33.5", "33.5"},  {-0.25, "-0.25", "-0.25"},   {1e18, "1000000000000000000", "1e+18"},
      {1e20, "1e+20", "1e+20"},   {1e300, "1e+300", "1e+300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(approvalPagesText(c.value), c.pages) << c.value;
    EXPECT_EQ(approvalCoordinateText(c.value), c.coordinate) << c.value;
  }
}

TEST(ApprovalText, ExtendedPictographicAndDigestHex) {
  EXPECT_TRUE(isExtendedPictographicScalar(U'\U0001F600'));
  EXPECT_TRUE(isExtendedPictographicScalar(U'\u00A9'));
  EXPECT_FALSE(isExtendedPictographicScalar(U'a'));
  EXPECT_FALSE(isExtendedPictographicScalar(U'\U0001F3FB'));  // a skin tone is a modifier, not a pictograph
  EXPECT_EQ(sha256HexDigestString(foundation::sha256(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ApprovalLocatorPlanText, IsTheSortedJSONCutToUserPerceivedCharacters) {
  using foundation::Json;
  using foundation::JsonObject;
  EXPECT_EQ(approvalLocatorPlanText(JsonObject{{"selector", "a/b"}, {"kind", "css"}}),
            R"({"kind":"css","selector":"a/b"})");
  // Each "e" with its combining accent is one character of the 1,024.
  std::string accented;
  for (int index = 0; index < 2000; ++index) accented += "e\u0301";
  const std::string text = approvalLocatorPlanText(JsonObject{{"kind", "testId"}, {"value", accented}});
  EXPECT_EQ(foundation::text::graphemeCount(text), 1024u);
  EXPECT_TRUE(text.starts_with(R"({"kind":"testId","value":"e)"));
  EXPECT_TRUE(text.ends_with("e\u0301")) << "cut between a letter and its accent, or something appended";
  EXPECT_EQ(approvalLocatorPlanText(Json(std::numeric_limits<double>::infinity())), "locator");
}

}  // namespace
}  // namespace browser_provider
