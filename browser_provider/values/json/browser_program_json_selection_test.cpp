#include "browser_provider/values/json/browser_program_json_selection.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Selection = BrowserProgramJSONSelection;

// Each text read by a selection gives exactly the decoder's value of the members it names: left-out values
// of every kind and depth pass by without disturbing the members after them, an array's objects each keep
// the same members, and kept values keep the decoder's forms of numbers and texts.
TEST(BrowserProgramJSONSelection, KeepsExactlyTheDecodersValueOfTheNamedMembers) {
  const Selection nodes{{"nodes", Selection{{"id", {}}, {"role", Selection{{"value", {}}}}}}};
  struct Case {
    std::string text;
    Selection selection;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"a":1,"b":[1,{"c":[2,{"d":3}]},"x"],"e":"f","g":{"h":{}},"i":null})", Selection{{"e", {}}, {"i", {}}},
       R"({"e":"f","i":null})"},
      {R"({"skip":{"id":"no","role":{"value":"no"}},"nodes":[{"id":"1","extra":[{"id":"2"}],"role":{"type":"r","value":"button"}},)"
       R"({"role":"text","id":"3"},7,[{"id":"4","more":1}],{}]})",
       nodes, R"({"nodes":[{"id":"1","role":{"value":"button"}},{"id":"3","role":"text"},7,[{"id":"4"}],{}]})"},
      {R"({"n":[-0,0.5,1e2,9223372036854775807,18446744073709551615,-9223372036854775808,1.0],"s":"caf\u00e9 \"q\" \\ \ud83d\ude00"})",
       Selection{},
       R"({"n":[0,0.5,100.0,9223372036854775807,18446744073709551615,-9223372036854775808,1.0],"s":"café \"q\" \\ 😀"})"},
      {R"({"k\u0065y":{"in\"ner":true,"out":false},"other":"\u0041"})", Selection{{"key", Selection{{"in\"ner", {}}}}},
       R"({"key":{"in\"ner":true}})"},
      {R"([{"a":1,"b":2},{"b":3}])", Selection{{"b", {}}}, R"([{"b":2},{"b":3}])"},
      {R"("top")", Selection{{"a", {}}}, R"("top")"},
      {R"({"a":{"b":1}})", Selection{{"z", {}}}, R"({})"},
  };
  for (const auto& test : cases) {
    const auto read = decodeSelectedJSON(test.text, test.selection);
    ASSERT_TRUE(read) << test.text;
    EXPECT_EQ(BrowserProgramJSONValue(*read), testJSON(test.expected)) << test.text;
    EXPECT_EQ(encodedData(*read), encodedData(testJSON(test.expected))) << test.text;
  }
}

TEST(BrowserProgramJSONSelection, RefusesATextThatIsNoJSONAsTheDecoderDoes) {
  const std::pair<std::string, BrowserProgramJSONDecodeFailure> cases[] = {
      {R"({"a":1)", BrowserProgramJSONDecodeFailure::invalidText},
      {R"({"a":1}})", BrowserProgramJSONDecodeFailure::invalidText},
      {R"({"skipped":[1,)", BrowserProgramJSONDecodeFailure::invalidText},
      {"{\"skipped\":\"\xff\"}", BrowserProgramJSONDecodeFailure::invalidText},
      {R"({"a":1e400})", BrowserProgramJSONDecodeFailure::nonFiniteNumber},
      {"", BrowserProgramJSONDecodeFailure::invalidText},
  };
  for (const auto& [text, failure] : cases) {
    const auto read = decodeSelectedJSON(text, Selection{{"a", {}}});
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), failure) << text;
    EXPECT_EQ(decodeBrowserProgramJSON(text).error(), failure) << text;
  }
}

}  // namespace
}  // namespace browser_provider
