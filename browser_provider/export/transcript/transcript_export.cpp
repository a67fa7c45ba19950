#include "browser_provider/export/transcript/transcript_export.hpp"

#include "browser_provider/export/files/export_file_writer.hpp"
#include "browser_provider/export/transcript/transcript_text.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"

namespace browser_provider {

namespace {

using foundation::JsonArray;
using foundation::JsonObject;

const ExportFileMessages& transcriptFileMessages() {
  static const ExportFileMessages messages{std::string(kTranscriptExportComponent),
                                           "Unable to prepare transcript export directory",
                                           "Unable to create transcript on disk", "Unable to write transcript to disk",
                                           "Unable to persist transcript to disk"};
  return messages;
}

}  // namespace

std::expected<TranscriptPageCapture, BrowserProgramFailure> captureTranscript(
    CorvaneZurireviDebuggerPageSession& session, const BrowserExportSites& sites) {
  auto before = fetchFrameTree(session);
  if (!before) return std::unexpected(std::move(before.error()));
  auto videoID = watchPageVideoID(before->url, sites);
  if (!videoID) return std::unexpected(std::move(videoID.error()));
  auto expression = transcriptExportExpression(*videoID, sites);
  if (!expression) return std::unexpected(std::move(expression.error()));
  auto response = evaluateExportScript(session, std::move(*expression));
  if (!response) return std::unexpected(std::move(response.error()));
  auto capture = parseTranscriptResult(*response, sites);
  if (!capture) return std::unexpected(std::move(capture.error()));
  if (capture->videoID != *videoID) return std::unexpected(transcriptExportFailure(kNoTranscript));
  auto after = fetchFrameTree(session);
  if (!after) return std::unexpected(std::move(after.error()));
  if (*after != *before) return std::unexpected(BrowserProgramFailure::documentChanged());
  return TranscriptPageCapture{std::move(*before), std::move(*videoID), std::move(*capture)};
}

std::expected<BrowserProgramJSONValue, BrowserProgramFailure> runTranscriptExport(PageSessionConnection& connection,
                                                                                  const foundation::Clock& clock,
                                                                                  const BrowserPageTarget& target,
                                                                                  const ContentExportPlaces& places) {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target,
                                             CorvaneZurireviPageOperation::youtubeTranscriptExport,
                                             clock.now() + kContentExportSessionTime);
  auto captured = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    return captureTranscript(prepared, places.sites);
  });
  if (!captured) return std::unexpected(std::move(captured.error()));
  const auto& capture = captured->capture;
  auto transcript = formatTranscript(capture.body, captured->videoID, capture.captionLanguage, capture.captionKind);
  if (!transcript) return std::unexpected(std::move(transcript.error()));
  auto path = writeExportFile(places.locations, transcript->text, "youtube-" + captured->videoID, "txt",
                              transcriptFileMessages());
  if (!path) return std::unexpected(std::move(path.error()));
  return BrowserProgramJSONValue(JsonObject{
      {"status", "succeeded"},
      {"target", target.jsonValue()},
      {"path", path->string()},
      {"bytes", static_cast<std::int64_t>(transcript->text.size())},
      {"videoID", captured->videoID},
      {"truncated", transcript->truncated},
      {"document", JsonObject{{"url", captured->mainFrame.url}}},
      {"contentTrust", "untrustedBrowserContent"},
      {"uncertainty", JsonArray{}},
      {"availableNextSteps", JsonArray{}},
      {"decisionRequired", false},
  });
}

}  // namespace browser_provider
