#pragma once
// What crosses the page boundary in a transcript export: the watch page a URL names, the expression sent
// to the page, and the strict reading of the caption track the page script brought back.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/export/sites/browser_export_sites.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::string_view kTranscriptExportComponent = "browser.page.exportYouTubeTranscript";
inline constexpr std::string_view kNoTranscript = "No transcript is available for this YouTube video";
inline constexpr std::chrono::milliseconds kTranscriptObservationTime{4000};
inline constexpr std::chrono::milliseconds kTranscriptFetchTime{8000};
inline constexpr std::size_t kTranscriptBodyMaximumBytes = 5'242'880;
inline constexpr std::size_t kCaptionFieldMaximumUnits = 100;

BrowserProgramFailure transcriptExportFailure(std::string_view message);

struct TranscriptCapture {
  std::string body;                        // json3 text
  std::optional<std::string> captionKind;  // "asr": automatic captions
  std::optional<std::string> captionLanguage;
  std::string videoID;  // of the page URL when the script finished

  friend bool operator==(const TranscriptCapture&, const TranscriptCapture&) = default;
};

// The "v" value of an https watch page of the video site (or its www host): path exactly "/watch" and an
// eleven-character id of letters, digits, "_" and "-"; else "Tab is not a supported YouTube watch page".
std::expected<std::string, BrowserProgramFailure> watchPageVideoID(std::string_view url,
                                                                   const BrowserExportSites& sites);

std::expected<std::string, BrowserProgramFailure> transcriptExportExpression(std::string_view videoID,
                                                                             const BrowserExportSites& sites);

// A text of at most 100 UTF-16 units, or nothing for null; else "YouTube transcript <field> invalid".
std::expected<std::optional<std::string>, BrowserProgramFailure> optionalCaptionField(const foundation::Json& value,
                                                                                      std::string_view fieldName);

// The capture of a Runtime.evaluate answer that resolved to {body, captionKind, captionLanguage, pageUrl};
// null or any other shape is "No transcript is available for this YouTube video".
std::expected<TranscriptCapture, BrowserProgramFailure> parseTranscriptResult(const foundation::Json& response,
                                                                              const BrowserExportSites& sites);

}  // namespace browser_provider
