#include "app/feedback_telemetry/feedback/redaction/json_string_fragment.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/feedback_telemetry/feedback/redaction/testing/json_string_literal_test_support.hpp"

namespace wayfern::redaction {
namespace {

using testing::jsonStringLiteralsByPattern;
using testing::jsonStringLiteralsByScan;

TEST(JsonStringFragment, FindsLiteralsAsThePatternDoes) {
  EXPECT_EQ(jsonStringLiteralsByScan(R"(x "a\" y" "z)"), std::vector<std::string_view>{R"("a\" y")"});
  const std::vector<std::string> texts = {
      "",
      R"("")",
      R"("a\"b" "c\\" "d)",
      R"("\)",
      R"("\")",
      R"("\"\"\"\" x")",
      "\"a\\\u00e9\" \"b\\\u3000c\"",
      "\"raw\nline\" \"tab\t\"",
      R"(x"y"z"w)",
      R"(\""a"\"b")",
      R"("\\\"\\" "\\\\")",
      "\"a\\\n\\\"b\" c\"",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(jsonStringLiteralsByScan(text), jsonStringLiteralsByPattern(text)) << text;
  }
  // A backslash before a line terminator escapes nothing: no literal runs across it.
  for (const std::string_view terminator : {"\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
    const std::string text = "\"a\\" + std::string(terminator) + "b\" \"c\"";
    EXPECT_EQ(jsonStringLiteralsByScan(text), std::vector<std::string_view>{R"(" ")"}) << text;
    EXPECT_EQ(jsonStringLiteralsByScan(text), jsonStringLiteralsByPattern(text)) << text;
  }
}

TEST(JsonStringFragment, DecodesOnlyExactlyOneString) {
  std::string storage;
  EXPECT_EQ(decodeJsonStringFragment(R"("plain")", storage), "plain");
  EXPECT_EQ(decodeJsonStringFragment(R"("a\u0040b\/c")", storage), "a@b/c");
  EXPECT_EQ(decodeJsonStringFragment("\"tab\tinside\"", storage), std::nullopt);
  EXPECT_EQ(decodeJsonStringFragment(R"("a" "b")", storage), std::nullopt);
  EXPECT_EQ(decodeJsonStringFragment("42", storage), std::nullopt);
}

}  // namespace
}  // namespace wayfern::redaction
