#pragma once
// The transcript text of a json3 caption track: four header lines, an empty line and one "[time] text" line
// per usable caption event, bounded at 5,000 lines and 500,000 bytes, the bytes counted as lines are added.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

inline constexpr std::size_t kTranscriptMaximumLines = 5'000;
inline constexpr std::size_t kTranscriptMaximumBytes = 500'000;
inline constexpr std::string_view kTranscriptTruncationMarker = "[Transcript truncated]";

struct TranscriptText {
  std::string text;  // lines joined with line feeds, no final one
  bool truncated = false;
};

// "m:ss" below an hour, "h:mm:ss" from then on.
std::string transcriptTimeStamp(std::int64_t seconds);

// Fails with "No transcript is available for this YouTube video" for a body that is no track or gives no line, and
// with "YouTube transcript timestamp exceeds host range" for a start time no signed 64-bit second count holds.
std::expected<TranscriptText, BrowserProgramFailure> formatTranscript(std::string_view body, std::string_view videoID,
                                                                      const std::optional<std::string>& captionLanguage,
                                                                      const std::optional<std::string>& captionKind);

}  // namespace browser_provider
