#include "app/shared_values/account/corvane_callback_token_shape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

struct ShapeCase {
  const char* name;
  std::string token;
  std::optional<bool> rawQueryPlus;
  CorvaneCallbackTokenShape expected;
};

TEST(CorvaneCallbackTokenShape, SummarisesTheTokenPastABearerPrefix) {
  constexpr auto none = std::nullopt;
  // Expected flags in field order: bearerPrefix, rawQueryPlus, literalPlus, whitespaceInsideToken,
  // percentEscape.
  const ShapeCase cases[] = {
      {"plain token", "abcDEF123456", none, {false, none, false, false, false}},
      {"bearer prefix with plus", "Bearer abc+def", none, {true, none, true, false, false}},
      {"lower-case bearer belongs to the token", "bearer abc", none, {false, none, false, true, false}},
      {"bearer without its blank", "Bearerabc", none, {false, none, false, false, false}},
      {"blank after the prefix is looked at", "Bearer  abc", none, {true, none, false, true, false}},
      {"plus only inside the raw query", "abc def", true, {false, true, false, true, false}},
      {"percent-encoded plus", "abc%2Bdef", false, {false, false, false, false, true}},
      {"lower-case escape", "abc%2bdef", true, {false, true, false, false, true}},
      {"one hex digit", "abc%2", none, {false, none, false, false, false}},
      {"one hex digit then a letter past f", "abc%2g", none, {false, none, false, false, false}},
      {"two letters past f", "abc%gg", none, {false, none, false, false, false}},
      {"escape at the very end", "abc%FF", none, {false, none, false, false, true}},
      {"trailing line break", "abc\n", none, {false, none, false, true, false}},
      {"inner tab", "ab\tc", none, {false, none, false, true, false}},
      {"no-break space", "ab\u00A0c", none, {false, none, false, true, false}},
      {"ideographic space", "ab\u3000c", none, {false, none, false, true, false}},
      {"line separator", "ab\u2028c", none, {false, none, false, true, false}},
      {"zero-width space is no white space", "ab\u200Bc", none, {false, none, false, false, false}},
      {"empty token", "", true, {false, true, false, false, false}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(CorvaneCallbackTokenShape::of(testCase.token, testCase.rawQueryPlus), testCase.expected)
        << testCase.name;
  }
}

TEST(CorvaneCallbackTokenShape, DiffersWhenAnyFlagDiffers) {
  const CorvaneCallbackTokenShape base{false, std::nullopt, false, false, false};
  const CorvaneCallbackTokenShape variants[] = {
      {true, std::nullopt, false, false, false}, {false, false, false, false, false},
      {false, std::nullopt, true, false, false}, {false, std::nullopt, false, true, false},
      {false, std::nullopt, false, false, true},
  };
  for (const auto& variant : variants) EXPECT_NE(variant, base);
}

TEST(CallbackTokenAcceptability, AcceptsOnlyCleanTokensWithinTheLengthBounds) {
  const std::pair<std::string, bool> cases[] = {
      {std::string(10, 'a'), false},
      {std::string(11, 'a'), true},
      {std::string(16'384, 'a'), true},
      {std::string(16'385, 'a'), false},
      {"", false},
      {" abcdefghijkl", false},
      {"abcdefghijkl\n", false},
      {"\tabcdefghijkl", false},
      {"abcdefghijkl\u3000", false},
      {"abcdef ghijkl", true},
      {"abcdef\u0007ghijkl", false},
      {"abcdef\x7Fghijkl", false},
      {"abcdef\u200Bghijkl", false},
      {"Bearer abcdefghijkl", true},
      {"abc+def%2Bghi", true},
      {"\u00E9\u00E9\u00E9\u00E9\u00E9x", true},       // 11 bytes, six scalars
      {"\u00E9\u00E9\u00E9\u00E9\u00E9", false},       // 10 bytes
      {std::string("abcdefghij\xC3"), false},          // 11 bytes, cut inside a scalar
      {std::string("abcdefghijk\xFF"), false},
  };
  for (const auto& [token, acceptable] : cases) {
    EXPECT_EQ(isAcceptableCallbackToken(token), acceptable) << token.substr(0, 40) << " (" << token.size() << " bytes)";
  }
}

}  // namespace
}  // namespace wayfern
