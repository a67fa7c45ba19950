#include "foundation/text/utf8.hpp"

#include <gtest/gtest.h>

#include "foundation/text/validated_text.hpp"

namespace foundation::text {
namespace {

TEST(UTF8, ValidityRejectsMalformedSequencesAndRepairReplacesThem) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    bool valid;
    std::string repaired;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain ascii", true, "plain ascii"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},  // été
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},   // one emoji
      {"\xC3", false, replacement},                           // truncated
      {"\xC0\xAF", false, replacement + replacement},        // overlong "/"
      {"\xED\xA0\x80", false, replacement + replacement + replacement},  // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", false, replacement + replacement + replacement + replacement},  // above U+10FFFF
      {"ok\xFFok", false, "ok" + replacement + "ok"},
      {"\xE4\xB8" "a", false, replacement + "a"},                // a cut sequence is one replacement
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUTF8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(replacingInvalidUTF8(c.bytes), c.repaired) << c.bytes;
  }
}

TEST(UTF8, DecodesOneScalarAndStepsOverIllFormedBytes) {
  struct Case {
    std::string bytes;
    std::size_t position;
    DecodedScalar decoded;
  };
  const Case cases[] = {
      {"a", 0, {U'a', 1, true}},
      {"x\xC3\xA9", 1, {U'\u00E9', 2, true}},
      {"\xE4\xB8\xAD", 0, {U'\u4E2D', 3, true}},
      {"\xF0\x9F\x98\x80!", 0, {U'\U0001F600', 4, true}},
      {"\xEF\xBF\xBD", 0, {U'\uFFFD', 3, true}},  // a replacement character as written is well-formed
      {"\xC3\xA9", 1, {U'\uFFFD', 1, false}},      // inside a sequence: a stray continuation byte
      {"\xC3", 0, {U'\uFFFD', 1, false}},            // cut at the end of the text
      {"\xE4\xB8" "a", 0, {U'\uFFFD', 2, false}},   // cut before a letter: the cut start is one step
      {"\xC0\xAF", 0, {U'\uFFFD', 1, false}},       // overlong "/"
      {"\xED\xA0\x80", 0, {U'\uFFFD', 1, false}},   // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", 0, {U'\uFFFD', 1, false}},  // above U+10FFFF
      {"\xFF", 0, {U'\uFFFD', 1, false}},
      {"ab", 2, {U'\0', 0, false}},  // at the end
      {"", 0, {U'\0', 0, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeScalar(c.bytes, c.position), c.decoded) << c.bytes << " at " << c.position;
}

TEST(UTF8, WordCharactersAreThoseOfICUsBackslashW) {
  for (char32_t scalar : {U'a', U'Z', U'7', U'_', U'\u00E9', U'\u4E2D', U'\u0301', U'\u0663', U'\u203F', U'\u200C',
                          U'\u200D', U'\u2160'}) {
    EXPECT_TRUE(isWordCharacter(scalar)) << static_cast<unsigned>(scalar);
  }
  // Other numbers (superscript two) are no decimal digits; U+FFFD stands for ill-formed input.
  for (char32_t scalar : {U' ', U'-', U'.', U'\u00B2', U'\u00A0', U'\U0001F600', U'\uFFFD', U'\0'}) {
    EXPECT_FALSE(isWordCharacter(scalar)) << static_cast<unsigned>(scalar);
  }
}

TEST(UTF8, NumericCharactersHaveANumericValue) {
  // ASCII and Arabic-Indic digits, superscript two, Roman numeral one, a CJK numeral, a vulgar fraction.
  for (char32_t scalar : {U'0', U'9', U'\u0663', U'\u00B2', U'\u2160', U'\u4E94', U'\u00BD'}) {
    EXPECT_TRUE(isNumeric(scalar)) << static_cast<unsigned>(scalar);
  }
  for (char32_t scalar : {U'a', U'e', U' ', U'-', U'\uFFFD', U'\u0000', U'\U0001F600'}) {
    EXPECT_FALSE(isNumeric(scalar)) << static_cast<unsigned>(scalar);
  }
}

TEST(UTF8, CountsBytesScalarsAndGraphemes) {
  // "e" + combining acute, a family emoji joined by zero-width joiners, a flag.
  const std::string text = "e\xCC\x81" "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9" "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  EXPECT_EQ(text.size(), 22u);
  EXPECT_EQ(scalarCount(text), 7u);
  EXPECT_EQ(graphemeCount(text), 3u);
  EXPECT_EQ(scalars("a\xC3\xA9"), (std::vector<char32_t>{U'a', U'\u00E9'}));
  EXPECT_EQ(graphemeCount(""), 0u);
}

TEST(UTF8, TextsWithAControlOrFormatCharacterAnywhere) {
  using namespace std::string_literals;
  for (const std::string& text : {"tab\there"s, "\x7F"s, "nul\0"s, "caf\xC3\xA9\x01"s, "\xC3\xA9 zero\xE2\x80\x8Bwidth"s,
                                 "next line\xC2\x85"s, "soft\xC2\xADhyphen"s}) {
    EXPECT_TRUE(containsControlOrFormat(text)) << text;
  }
  for (const std::string& text : {""s, "plain ASCII ~"s, "caf\xC3\xA9 \xE4\xB8\xAD"s, "\xC3\xA9 then ascii"s}) {
    EXPECT_FALSE(containsControlOrFormat(text)) << text;
  }
}

TEST(UTF8, GeneralCategories) {
  for (char32_t scalar : {U'\t', U'\n', U'\x7F', U'\u200B', U'\u200D', U'\uFEFF', U'\u00AD'}) {
    EXPECT_TRUE(isControlOrFormat(scalar)) << static_cast<unsigned>(scalar);
  }
  for (char32_t scalar : {U'a', U' ', U'\u00E9', U'-'}) EXPECT_FALSE(isControlOrFormat(scalar));
  for (char32_t scalar : {U'a', U'Z', U'\u0301', U'\u00B2', U'\u216B', U'\u4E2D', U'\u0416', U'7'}) {
    EXPECT_TRUE(isLetterMarkOrNumber(scalar)) << static_cast<unsigned>(scalar);
  }
  for (char32_t scalar : {U'-', U'_', U' ', U'.', U'\u200D', U'\U0001F600'}) EXPECT_FALSE(isLetterMarkOrNumber(scalar));
}

TEST(UTF8, LettersAndNumbersLeaveOutMarks) {
  for (char32_t scalar : {U'a', U'\u00E9', U'\u00B2', U'\u4E2D', U'7'}) EXPECT_TRUE(isLetterOrNumber(scalar));
  for (char32_t scalar : {U'\u0301', U'_', U'-', U' '}) EXPECT_FALSE(isLetterOrNumber(scalar));
}

TEST(UTF8, LowerCasesEveryScriptTheSameInEveryLocale) {
  EXPECT_EQ(lowercased("Request TIMED OUT"), "request timed out");
  EXPECT_EQ(lowercased("\xC3\x89T\xC3\x89 \xCE\xA3\xCE\x9F"), "\xC3\xA9t\xC3\xA9 \xCF\x83\xCE\xBF");  // ÉTÉ ΣΟ
  // Capital I with a dot becomes two scalars, and a dotless form never appears outside Turkish.
  EXPECT_EQ(lowercased("\xC4\xB0I"), "i\xCC\x87i");
}

TEST(UTF8, MeasuresAndCutsByUTF16UnitsUTF8BytesAndGraphemes) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // one scalar, two UTF-16 units, four bytes
  EXPECT_EQ(utf16Length("ab" + emoji + "\xC3\xA9"), 5u);
  // A scalar that would cross the limit is left out whole.
  EXPECT_EQ(prefixOfScalarsWithinUTF16Units("a" + emoji + "b", 2), "a");
  EXPECT_EQ(prefixOfScalarsWithinUTF16Units("a" + emoji + "b", 3), "a" + emoji);
  EXPECT_EQ(prefixOfScalarsWithinUTF16Units("ab", 5), "ab");
  EXPECT_EQ(prefixOfScalarsWithinUTF8Bytes("a" + emoji, 4), "a");
  EXPECT_EQ(prefixOfScalarsWithinUTF8Bytes("a" + emoji, 5), "a" + emoji);
  // "e" with a combining accent is one cluster of three bytes; so is the family joined by ZWJ (11 bytes).
  const std::string accented = "e\xCC\x81";
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
  EXPECT_EQ(prefixOfGraphemesWithinUTF8Bytes("a" + accented + "b", 3), "a");
  EXPECT_EQ(prefixOfGraphemesWithinUTF8Bytes("a" + accented + "b", 4), "a" + accented);
  EXPECT_EQ(prefixOfGraphemesWithinUTF8Bytes("a" + family + "bcdefgh", 11), "a");
  EXPECT_EQ(prefixOfGraphemesWithinUTF8Bytes("a" + family + "bcdefgh", 12), "a" + family);
  EXPECT_EQ(prefixOfGraphemesWithinUTF8Bytes("short", 10), "short");
  // The family is five UTF-16 units; "e" with its accent two.
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units("a" + family + "b", 5), "a");
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units("a" + family + "b", 6), "a" + family);
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units("a" + accented, 2), "a");
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units("a" + accented, 3), "a" + accented);
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units(std::string(300, 'x'), 255), std::string(255, 'x'));
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units("ab", 2), "ab");
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units("ab", 0), "");
  EXPECT_EQ(prefixOfGraphemesWithinUTF16Units("a" + family, SIZE_MAX), "a" + family);
  EXPECT_EQ(prefixOfGraphemes("a" + accented + family + "b", 2), "a" + accented);
  EXPECT_EQ(prefixOfGraphemes("a" + accented + family + "b", 3), "a" + accented + family);
  EXPECT_EQ(prefixOfGraphemes(family + family + family + "b", 3), family + family + family);
  EXPECT_EQ(prefixOfGraphemes("ab", 5), "ab");
  EXPECT_EQ(prefixOfGraphemes("ab", 0), "");
  // A cluster far longer than the clusters before it, and a prefix of a long text.
  std::string marks;
  for (int mark = 0; mark < 200; ++mark) marks += "\u0301";
  EXPECT_EQ(prefixOfGraphemes("xy" + marks + "bc", 2), "xy" + marks);
  EXPECT_EQ(prefixOfGraphemes(std::string(1 << 20, 'a') + family, (1 << 20) - 1), std::string((1 << 20) - 1, 'a'));
}

TEST(UTF8, CanonicalEquivalence) {
  EXPECT_TRUE(canonicallyEquivalent("\xC3\xA9", "e\xCC\x81"));  // precomposed vs combining
  EXPECT_FALSE(canonicallyEquivalent("e", "\xC3\xA9"));
  EXPECT_EQ(canonicalForm("abc"), "abc");
  EXPECT_EQ(utf8(U'\u00E9'), "\xC3\xA9");
}

TEST(TextRule, ChecksInFixedOrder) {
  struct Case {
    std::string value;
    std::optional<TextRuleViolation> expected;
  };
  const Case cases[] = {
      {"", TextRuleViolation::empty},
      {std::string(256, 'a'), std::nullopt},
      {std::string(257, 'a'), TextRuleViolation::tooLong},
      {std::string(300, 'a') + "\n", TextRuleViolation::tooLong},  // length is checked before characters
      {"tab\there", TextRuleViolation::controlOrFormatCharacter},
      {"zero\xE2\x80\x8Bwidth", TextRuleViolation::controlOrFormatCharacter},
      {"caf\xC3\xA9", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(checkTextRule(c.value, 256), c.expected) << c.value;
}

}  // namespace
}  // namespace foundation::text
