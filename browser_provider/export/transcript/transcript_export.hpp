#pragma once
// The transcript export of one tab: inside a prepared page session the watch page is read, the page's
// player is asked for its captions and the main frame is read again; after the session the track becomes
// the transcript text and its file.
#include <expected>
#include <string>
#include <tuple>

#include "browser_provider/export/transcript/transcript_capture.hpp"
#include "browser_provider/export/workspace/workspace_document_export.hpp"

namespace browser_provider {

struct TranscriptPageCapture {
  BrowserPageMainFrame mainFrame;  // the first reading
  std::string videoID;
  TranscriptCapture capture;
};

std::expected<TranscriptPageCapture, BrowserProgramFailure> captureTranscript(
    CorvaneZurireviDebuggerPageSession& session, const BrowserExportSites& sites);

// The whole export; the result object with its eleven members.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> runTranscriptExport(PageSessionConnection& connection,
                                                                                  const foundation::Clock& clock,
                                                                                  const BrowserPageTarget& target,
                                                                                  const ContentExportPlaces& places);

}  // namespace browser_provider
