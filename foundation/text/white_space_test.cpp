#include "foundation/text/white_space.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/utf8.hpp"

namespace foundation::text {
namespace {

TEST(WhiteSpace, IsTheWhiteSpacePropertyExactly) {
  const char32_t whiteSpace[] = {U'\t',     U'\n',     U'\v',     U'\f',     U'\r',     U' ',      U'\u0085',
                                 U'\u00A0', U'\u1680', U'\u2000', U'\u2001', U'\u2002', U'\u2003', U'\u2004',
                                 U'\u2005', U'\u2006', U'\u2007', U'\u2008', U'\u2009', U'\u200A', U'\u2028',
                                 U'\u2029', U'\u202F', U'\u205F', U'\u3000'};
  for (const char32_t scalar : whiteSpace) EXPECT_TRUE(isWhiteSpace(scalar)) << static_cast<unsigned>(scalar);
  // Look-alikes that are not white space: information separators, zero-width characters, the byte-order
  // mark, the Mongolian vowel separator, the replacement character, and values that are no scalars.
  const char32_t notWhiteSpace[] = {U'\0',     U'\x1C',   U'\x1F',   U'a',      U'\u00AD',   U'\u180E',   U'\u200B',
                                    U'\u200C', U'\u200D', U'\u2060', U'\uFEFF', U'\uFFFD',   U'\U0010FFFF',
                                    char32_t{0xD800},     char32_t{0x110000},   char32_t{0xFFFFFFFF}};
  for (const char32_t scalar : notWhiteSpace) EXPECT_FALSE(isWhiteSpace(scalar)) << static_cast<unsigned>(scalar);
}

TEST(WhiteSpace, TrimsEveryKindAtBothEnds) {
  for (char32_t scalar = 0; scalar <= 0x3000; ++scalar) {
    if (!isWhiteSpace(scalar)) continue;
    const std::string blank = utf8(scalar);
    EXPECT_EQ(trimmedWhiteSpace(blank + "a" + blank + "b" + blank), "a" + blank + "b")
        << static_cast<unsigned>(scalar);
  }
}

TEST(WhiteSpace, TrimsWellFormedWhiteSpaceOnlyAndKeepsIllFormedBytes) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\xE2\x80\xA8\xE3\x80\x80\xC2\x85", ""},                   // line separator, ideographic space, next line
      {"\xC2\xA0name\xE2\x80\xAF", "name"},                      // no-break spaces
      {" inner  space\nkept ", "inner  space\nkept"},
      {"\xE2\x80\x8Bzero\xE2\x80\x8B", "\xE2\x80\x8Bzero\xE2\x80\x8B"},  // zero width space is no white space
      {" \xFF ", "\xFF"},                                         // a byte that is never UTF-8
      {" \xC0\xA0 ", "\xC0\xA0"},                                 // an overlong space
      {"\xA0 x", "\xA0 x"},                                       // a lone trail byte stops the leading trim
      {" a \xE2\x80", "a \xE2\x80"},                             // a truncated line separator at the end
      {"\xE2\x80 a ", "\xE2\x80 a"},                             // ... and at the start
      {"a\x80\x80\xE2\x80\xA8", "a\x80\x80"},                    // stray trail bytes before a line separator
      {"a\xF0\x80\x80\xA0 ", "a\xF0\x80\x80\xA0"},               // an ill-formed four-byte sequence
      {" \xED\xA0\x80 ", "\xED\xA0\x80"},                         // an encoded surrogate
      {" \xE2\x80\xA8", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmedWhiteSpace(c.text), c.trimmed) << c.text;
}

TEST(WhiteSpace, BlankMeansNothingButWhiteSpace) {
  for (const std::string text : {"", " ", "\n\r\t", "\xE3\x80\x80\xC2\xA0"}) EXPECT_TRUE(isBlank(text)) << text;
  for (const std::string text : {"a", " . ", "\xFF", " \xC0\xA0 ", "\xE2\x80\x8B"}) {
    EXPECT_FALSE(isBlank(text)) << text;
  }
}

TEST(WhiteSpace, CollapsesEveryRunToOneBlank) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"  \t\n ", ""},
      {"  two\n words  ", "two words"},
      {"a\u00A0\u2028b\u3000c", "a b c"},  // no-break space, line separator, ideographic space
      {"x\r\n\r\ny", "x y"},
      // Ill-formed bytes are kept as they stand and are no white space.
      {" \xFF  \xC3 ", "\xFF \xC3"},
      {"e\u0301 \U0001F600", "e\u0301 \U0001F600"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(collapsedWhiteSpace(input), expected) << input;
}

}  // namespace
}  // namespace foundation::text
