#include "browser_provider/export/transcript/transcript_text.hpp"

#include <re2/re2.h>

#include <cmath>
#include <vector>

#include "browser_provider/export/transcript/transcript_capture.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

namespace {

using foundation::Json;

// The blanks a caption's segments may hold, a run of them read as one.
const RE2& blankRun() {
  static const RE2 pattern{
      R"([\t-\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}]+)"};
  return pattern;
}

std::string_view trimmedBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

enum class Start { usable, skipped, outOfRange };

// The event's start in whole seconds.
Start startSeconds(const Json* start, std::int64_t& seconds) {
  if (start == nullptr) return Start::skipped;
  if (const auto* value = start->ifInteger()) {
    if (*value < 0) return Start::skipped;
    seconds = *value / 1000;
    return Start::usable;
  }
  if (const auto* value = start->ifUnsignedInteger()) {
    seconds = static_cast<std::int64_t>(*value / 1000);
    return Start::usable;
  }
  const auto* value = start->ifNumber();
  if (value == nullptr || !std::isfinite(*value) || *value < 0) return Start::skipped;
  const double whole = std::floor(*value / 1000.0);
  if (whole >= 9223372036854775808.0) return Start::outOfRange;
  seconds = static_cast<std::int64_t>(whole);
  return Start::usable;
}

// The event's text, or nothing when the event is skipped.
std::optional<std::string> eventText(const Json& event) {
  const auto* segments = event.find("segs");
  if (segments == nullptr || segments->ifArray() == nullptr) return std::nullopt;
  std::string joined;
  for (const auto& segment : *segments->ifArray()) {
    if (segment.ifObject() == nullptr) return std::nullopt;
    const auto* text = segment.find("utf8");
    if (text == nullptr) continue;
    if (text->ifString() == nullptr) return std::nullopt;
    joined += *text->ifString();
  }
  RE2::GlobalReplace(&joined, blankRun(), " ");
  const auto trimmed = trimmedBlanks(joined);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string twoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string transcriptTimeStamp(std::int64_t seconds) {
  if (seconds < 3600) return std::to_string(seconds / 60) + ":" + twoDigits(seconds % 60);
  return std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
}

std::expected<TranscriptText, BrowserProgramFailure> formatTranscript(std::string_view body, std::string_view videoID,
                                                                      const std::optional<std::string>& captionLanguage,
                                                                      const std::optional<std::string>& captionKind) {
  const auto none = std::unexpected(transcriptExportFailure(kNoTranscript));
  if (body.size() > kTranscriptBodyMaximumBytes) return none;
  const auto track = decodeBrowserProgramJSON(body);
  const auto* events = track && track->ifObject() != nullptr ? track->find("events") : nullptr;
  if (events == nullptr || events->ifArray() == nullptr || events->ifArray()->empty()) return none;

  TranscriptText result;
  auto& text = result.text;
  text = "YouTube transcript\nVideo ID: " + std::string(videoID) +
         "\nLanguage: " + captionLanguage.value_or("unknown") +
         "\nCaptions: " + (captionKind == "asr" ? "auto-generated" : "authored or unspecified") + "\n";
  std::size_t lines = 0;
  for (const auto& event : *events->ifArray()) {
    if (lines == kTranscriptMaximumLines) {
      result.truncated = true;
      break;
    }
    if (event.ifObject() == nullptr) continue;
    std::int64_t seconds = 0;
    const auto start = startSeconds(event.find("tStartMs"), seconds);
    if (start == Start::skipped) continue;
    auto eventLine = eventText(event);
    if (!eventLine) continue;
    if (start == Start::outOfRange) {
      return std::unexpected(transcriptExportFailure("YouTube transcript timestamp exceeds host range"));
    }
    const auto line = "[" + transcriptTimeStamp(seconds) + "] " + *eventLine;
    if (text.size() + line.size() + 1 > kTranscriptMaximumBytes) {
      if (lines == 0) return none;
      result.truncated = true;
      break;
    }
    text += "\n" + line;
    ++lines;
  }
  if (result.truncated) {
    text += "\n\n" + std::string(kTranscriptTruncationMarker);
  } else if (lines == 0) {
    return none;
  }
  return result;
}

}  // namespace browser_provider
