#pragma once
// Unicode white space: the White_Space property, which covers blanks, separators of every kind and every
// line break (U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000).
#include <string>
#include <string_view>

namespace foundation::text {

bool isWhiteSpace(char32_t scalar);

// `text` without the white space at both of its ends. An ill-formed UTF-8 sequence is never white space:
// trimming stops at it and keeps it, so texts that are not UTF-8 lose only well-formed white space at their
// ends. A text of white space only gives the empty text.
std::string_view trimmedWhiteSpace(std::string_view text);

// True when nothing but white space is left after trimming (the empty text included).
bool isBlank(std::string_view text);

// Split at every white-space character (line breaks included), empty pieces dropped, joined by one space.
// Ill-formed UTF-8 is never white space and is kept as it stands.
std::string collapsedWhiteSpace(std::string_view text);
// The same appended to `out`, which saves a string per text where many are joined.
void appendCollapsedWhiteSpace(std::string& out, std::string_view text);

}  // namespace foundation::text
