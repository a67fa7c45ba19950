#pragma once
// The final cut of an operation's text to its share of the answer. Limits count user-perceived
// characters (grapheme clusters), never bytes, so a cut never splits a character.
#include <cstddef>
#include <string>
#include <string_view>

namespace wayfern {

// Appended where a text was cut: the model must not read a cut text as complete.
inline constexpr std::string_view kWebResearchTruncationNote =
    "\n[Output truncated. No completeness claim. Continue source lines with open(ref_id, lineno); for omitted "
    "search results or metadata, repeat this operation in a smaller batch (or use a longer response if not "
    "already long).]";

// A text within `limit` characters comes back unchanged. A longer one keeps its first characters, cut
// back to its last line break when the kept part has one, followed by the note, all within `limit`;
// with a limit not above the note's own length the result is the note's first `limit` characters.
std::string truncateToLimit(std::string_view text, std::size_t limit);

}  // namespace wayfern
