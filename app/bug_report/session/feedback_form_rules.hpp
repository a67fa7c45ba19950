#pragma once
// The rules a feedback or bug-report form's texts must keep. Lengths count characters as a person sees
// them (extended grapheme clusters), so an accented letter or a flag is one character.
#include <cstddef>
#include <string_view>

namespace wayfern {

inline constexpr std::size_t kMaximumFeedbackEmailCharacters = 254;

// A contact address of at most 254 characters made of a local part, "@" and a domain that holds a dot
// with text on both sides; white space, "<", ">" and a second "@" are refused anywhere. Give it trimmed.
bool isAcceptableFeedbackEmail(std::string_view address);

// `text` has at most `maximum` characters.
bool hasAtMostCharacters(std::string_view text, std::size_t maximum);

}  // namespace wayfern
