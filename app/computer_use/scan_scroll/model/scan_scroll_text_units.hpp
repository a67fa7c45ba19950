#pragma once
// The characters scan text is counted and compared in: user-perceived characters (extended grapheme
// clusters), and the fuzzy equality of two recognised readings of one line.
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

// The grapheme clusters of valid UTF-8 text, in order.
std::vector<std::string> graphemeClusters(std::string_view utf8);

// Equal, or (lower-cased, each of 8 to 2,048 characters) within an edit distance of a fifth of the
// longer text.
bool fuzzyTextMatch(std::string_view a, std::string_view b);

}  // namespace wayfern
