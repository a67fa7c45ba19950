#include "browser_provider/values/json/browser_program_json_outline.hpp"

#include <gtest/gtest.h>

#include <string>

namespace browser_provider {
namespace json_outline_test {

std::string nestedIn(std::size_t depth, std::string_view inner) {
  return "{\"a\":" + std::string(depth - 1, '[') + std::string(inner) + std::string(depth - 1, ']') + "}";
}

// The outline accepts exactly the objects the decoder accepts, and refuses the others for the same reason.
TEST(BrowserProgramJSONOutline, RefusesWhatTheDecoderRefusesForTheSameReason) {
  const std::string cases[] = {
      R"({"kind":"api:result","result":{"value":"x"}})",
      R"({"kind":"a","kind":"b"})",                      // repeated
      "{\"caf\\u00e9\":1,\"cafe\\u0301\":2}",             // canonically equivalent
      "{\"\\u212a\":1,\"K\":2}",                          // a singleton equivalent to an ASCII key
      R"({"outer":{"x":1,"x":2}})",                      // repeated deeper down
      R"({"x":1,"y":{"x":2}})",                          // the same name in another object is fine
      R"({"n":1e400})",
      R"({"n":-1e309})",
      R"({"n":1.7976931348623157e308})",
      R"({"kind":"api:result")",                         // truncated
      R"({"kind":"api:result"}})",                       // trailing bytes
      R"({"kind":"api:re)",
      "{\"kind\":\"\xff\"}",                              // not UTF-8
      "{\"kind\":\"\\ud800\"}",                           // a lone surrogate
      R"({kind:1})",
      nestedIn(1023, "1"),
      nestedIn(1024, "1"),
      "",
      " ",
  };
  for (const auto& text : cases) {
    const auto decoded = decodeBrowserProgramJSON(text);
    const auto outlined = outlineBrowserProgramJSON(text);
    ASSERT_EQ(outlined.has_value(), decoded.has_value()) << text;
    if (!decoded) {
      EXPECT_EQ(outlined.error(), decoded.error()) << text;
    }
  }
}

TEST(BrowserProgramJSONOutline, RefusesJSONThatIsNoObject) {
  for (const std::string_view text : {"[1,2]", "\"kind\"", "null", "7"}) {
    const auto outlined = outlineBrowserProgramJSON(text);
    ASSERT_FALSE(outlined.has_value()) << text;
    EXPECT_EQ(outlined.error(), BrowserProgramJSONDecodeFailure::invalidText) << text;
  }
}

// Each member's text is its value's bytes as they came, whatever they hold.
TEST(BrowserProgramJSONOutline, GivesEachMemberItsValuesBytes) {
  const std::string text =
      " {\"kind\" : \"api:result\" ,\n \"s\":\"a \\\" } ] \\\\\",\"o\":{ \"k\": [1, {\"}\":\"{\"}] },"
      "\"n\":-1.5e3 , \"t\":true,\"z\":null, \"e\\u0073c\":[] } ";
  const auto outline = outlineBrowserProgramJSON(text);
  ASSERT_TRUE(outline.has_value());
  struct Case {
    std::string_view name;
    std::string_view text;
  };
  const Case cases[] = {{"kind", "\"api:result\""},
                        {"s", R"("a \" } ] \\")"},
                        {"o", R"({ "k": [1, {"}":"{"}] })"},
                        {"n", "-1.5e3"},
                        {"t", "true"},
                        {"z", "null"},
                        {"esc", "[]"}};
  ASSERT_EQ(outline->members.size(), std::size(cases));
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(outline->members[index].name, cases[index].name);
    EXPECT_EQ(outline->members[index].text, cases[index].text) << cases[index].name;
  }
  EXPECT_EQ(outline->findString("kind"), "api:result");
  EXPECT_EQ(outline->findString("s"), "a \" } ] \\");
  EXPECT_EQ(outline->findString("n"), std::nullopt);
  EXPECT_EQ(outline->findString("missing"), std::nullopt);

  const auto inner = outlineCheckedObject(outline->find("o")->text);
  ASSERT_TRUE(inner.has_value());
  ASSERT_EQ(inner->members.size(), 1u);
  EXPECT_EQ(inner->members[0].text, R"([1, {"}":"{"}])");
  EXPECT_FALSE(outlineCheckedObject(outline->find("esc")->text).has_value());
  EXPECT_TRUE(outlineCheckedObject("{}")->members.empty());
}

// Long objects switch to a set of keys: a repeat past the first members is still caught.
TEST(BrowserProgramJSONOutline, FindsARepeatedKeyInALongObject) {
  std::string text = "{";
  for (int index = 0; index < 40; ++index) text += "\"k" + std::to_string(index) + "\":" + std::to_string(index) + ",";
  const auto repeated = text + "\"k3\":0}";
  const auto distinct = text + "\"k40\":0}";
  EXPECT_EQ(outlineBrowserProgramJSON(repeated).error(), BrowserProgramJSONDecodeFailure::equivalentKeys);
  ASSERT_TRUE(outlineBrowserProgramJSON(distinct).has_value());
  EXPECT_EQ(outlineBrowserProgramJSON(distinct)->members.size(), 41u);
}

}  // namespace json_outline_test
}  // namespace browser_provider
