#include "app/agent_tools/web_research/rendering/web_research_truncation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testing/repeated_text.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

using foundation::testing::repeatedPiece;

// "e" with a combining acute accent, and a family of four joined by zero-width joiners: one character
// each, of two and seven code points.
const std::string kTruncationComposedE = "e\xCC\x81";
const std::string kTruncationFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";

TEST(WebResearchTruncation, TheNoteIsTwoHundredTwentyOneCharacters) {
  EXPECT_EQ(foundation::text::graphemeCount(kWebResearchTruncationNote), 221u);
}

TEST(WebResearchTruncation, CutsAtTheLastLineBreakOfTheKeptPartAndAppendsTheNote) {
  const std::string note(kWebResearchTruncationNote);
  struct TruncationCase {
    std::string name;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const std::string lines = repeatedPiece("a", 100) + "\n" + repeatedPiece("b", 300);
  const std::vector<TruncationCase> cases = {
      {"within the limit", "short\ntext", 10, "short\ntext"},
      {"exactly at the limit", repeatedPiece("x", 300), 300, repeatedPiece("x", 300)},
      {"one over: back to the last break", lines, lines.size() - 1, repeatedPiece("a", 100) + note},
      {"no break in the kept part", repeatedPiece("x", 400), 300, repeatedPiece("x", 79) + note},
      {"limit of the note's length", repeatedPiece("x", 400), 221, note},
      {"limit below the note", repeatedPiece("x", 400), 10, note.substr(0, 10)},
      // Characters of several code points count once and are never split.
      {"composed characters", repeatedPiece(kTruncationComposedE, 300), 299, repeatedPiece(kTruncationComposedE, 78) + note},
      {"joined emoji", repeatedPiece(kTruncationFamily, 230), 229, repeatedPiece(kTruncationFamily, 8) + note},
  };
  for (const auto& c : cases) {
    const auto cut = truncateToLimit(c.text, c.limit);
    EXPECT_EQ(cut, c.expected) << c.name;
    EXPECT_LE(foundation::text::graphemeCount(cut), c.limit) << c.name;
  }
  EXPECT_EQ(truncateToLimit(repeatedPiece(kTruncationComposedE, 300), 301), repeatedPiece(kTruncationComposedE, 300))
      << "six hundred code points are three hundred characters";
}

}  // namespace
}  // namespace wayfern
