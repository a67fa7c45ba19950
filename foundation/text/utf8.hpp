#pragma once
// UTF-8 and Unicode questions the value types ask of texts: validity, the three counts
// (bytes, scalars, graphemes), general categories and canonical equivalence. Backed by ICU.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace foundation::text {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool isValidUTF8(std::string_view bytes);
// True when every byte is below 0x80: such a text is in every normalization form.
bool isASCII(std::string_view bytes);

// The longest well-formed UTF-8 sequence, in bytes.
inline constexpr std::size_t kLongestUTF8Sequence = 4;

// One scalar read from UTF-8 text.
struct DecodedScalar {
  char32_t scalar;     // U+FFFD for an ill-formed sequence
  std::size_t length;  // the bytes read: at least one before the end of the text, none at its end
  bool wellFormed;

  friend bool operator==(const DecodedScalar&, const DecodedScalar&) = default;
};

// The scalar that starts at `position`. An ill-formed sequence (a stray continuation byte, a cut,
// overlong or surrogate sequence, a value above U+10FFFF) gives U+FFFD over its longest start that
// could have been well-formed, at least one byte, so a loop stepping by `length` reads every byte once.
// At or past the end of the text: U+0000 of length 0, not well-formed.
DecodedScalar decodeScalar(std::string_view utf8, std::size_t position = 0);

// Unicode scalars of valid UTF-8, in order. Callers validate first; invalid input yields U+FFFD per bad byte.
std::vector<char32_t> scalars(std::string_view utf8);
std::size_t scalarCount(std::string_view utf8);

// The bytes as valid UTF-8: each ill-formed sequence becomes U+FFFD; valid input comes back unchanged.
std::string replacingInvalidUTF8(std::string_view bytes);
std::size_t graphemeCount(std::string_view utf8);

// Appends the UTF-8 form of one scalar.
void appendUTF8(std::string& out, char32_t scalar);
std::string utf8(char32_t scalar);

// General categories Cc (control) and Cf (format).
bool isControlOrFormat(char32_t scalar);
// Letters (Lu Ll Lt Lm Lo), marks (Mn Mc Me) and numbers (Nd Nl No).
bool isLetterMarkOrNumber(char32_t scalar);

// Letters (Lu Ll Lt Lm Lo) and numbers (Nd Nl No).
bool isLetterOrNumber(char32_t scalar);

// A character with a numeric value (Numeric_Type not None): decimal digits of every script, and
// other numbers such as U+00B2 (superscript two), U+2160 (Roman numeral one) or U+4E94 (CJK five).
bool isNumeric(char32_t scalar);
// A character of ICU's \w: alphabetic, a mark, a decimal digit, connector punctuation, or a zero-width
// (non-)joiner.
bool isWordCharacter(char32_t scalar);

// Full Unicode lower-casing, the same in every locale (ICU's root locale): one scalar may become several.
std::string lowercased(std::string_view utf8);

// The length in UTF-16 code units: scalars above U+FFFF count two.
std::size_t utf16Length(std::string_view utf8);

// Longest prefixes of valid UTF-8 that end between two scalars, or between two grapheme clusters,
// and stay within a size.
std::string_view prefixOfScalarsWithinUTF8Bytes(std::string_view utf8, std::size_t maximumBytes);
std::string_view prefixOfScalarsWithinUTF16Units(std::string_view utf8, std::size_t maximumUnits);
std::string_view prefixOfGraphemesWithinUTF8Bytes(std::string_view utf8, std::size_t maximumBytes);
std::string_view prefixOfGraphemesWithinUTF16Units(std::string_view utf8, std::size_t maximumUnits);
// The first `count` grapheme clusters (user-perceived characters), or the whole text when it has fewer.
std::string_view prefixOfGraphemes(std::string_view utf8, std::size_t count);

// True when some scalar of the text is in Cc or Cf.
bool containsControlOrFormat(std::string_view utf8);

// Canonical decomposition (NFD): canonically equivalent texts give equal results.
std::string canonicalForm(std::string_view utf8);
// Canonical composition (NFC).
std::string composedForm(std::string_view utf8);
bool canonicallyEquivalent(std::string_view a, std::string_view b);

}  // namespace foundation::text
