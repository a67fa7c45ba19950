// Any bytes as the answer a page script of ours gave through Runtime.evaluate; the first byte picks the
// script (its value modulo the count of kinds below), the rest is the answer. Pages control these answers
// wholly. None may crash; an accepted transcript is the track's text within its budget, an accepted
// workspace export is canonical Base64 of what it decodes to, and a frame's visible text stays within the
// budgets it was read with.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser_provider/export/testing/export_test_values.hpp"
#include "browser_provider/export/transcript/transcript_capture.hpp"
#include "browser_provider/export/transcript/transcript_text.hpp"
#include "browser_provider/export/workspace/workspace_export_content.hpp"
#include "browser_provider/locator/evaluation/locator_evaluation_step.hpp"
#include "browser_provider/page_operations/page_waits/page_wait_probes.hpp"
#include "browser_provider/page_waiters/downloads/download_response_rules.hpp"
#include "browser_provider/visible_text/visible_text_projector.hpp"
#include "browser_provider/visible_text/visible_text_result.hpp"

namespace {

using namespace browser_provider;

enum class Kind : std::uint8_t {
  locatorEvaluation,   // a locator step's by-value answer
  transcript,          // the transcript export script's answer
  workspaceExport,     // the workspace export script's answer, read as a PDF, Markdown and CSV export
  runtimeObjectValue,  // a page wait probe's object
  visibleText,         // {"frame": {id, loaderId, url}, "reviewerOnly": bool, "answer": the script's answer}
  count
};

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

void readTranscript(const BrowserProgramJSONValue& answer, std::string_view input) {
  const auto capture = parseTranscriptResult(answer, testing::videoTestSites());
  if (!capture) return;
  if (capture->videoID.size() != 11) violated("a transcript of a page without an eleven-character video id", input);
  const auto text = formatTranscript(capture->body, capture->videoID, capture->captionLanguage, capture->captionKind);
  if (text && !text->text.starts_with("Video transcript\nVideo ID: " + capture->videoID + "\n")) {
    violated("a transcript without its header", input);
  }
}

void readWorkspaceExport(const BrowserProgramJSONValue& answer, std::string_view input) {
  const auto base64 = parseWorkspaceExportResult(answer);
  if (!base64) return;
  for (const auto format : {BrowserGSuiteExportFormat::pdf, BrowserGSuiteExportFormat::markdown,
                            BrowserGSuiteExportFormat::csv}) {
    const auto content = decodeWorkspaceExport(*base64, format);
    if (content && format != BrowserGSuiteExportFormat::markdown && *content == std::string()) {
      violated("an export decoded to nothing", input);
    }
  }
}

void readVisibleText(const BrowserProgramJSONValue& value, std::string_view input) {
  const auto document = mainFrameDocument(value.find("frame"));
  const auto* reviewerOnly = value.find("reviewerOnly");
  const auto* answer = value.find("answer");
  if (!document || reviewerOnly == nullptr || reviewerOnly->ifBool() == nullptr || answer == nullptr) return;
  const BrowserPageFrame page{document->frameID, document->loaderID, document->url, true};
  const auto projection = CorvaneZurireviVisibleTextProjector::project(
      *answer, page, kVisibleTextMaximumCharacters, kVisibleTextMaximumElements, *reviewerOnly->ifBool());
  if (!projection) return;
  if (projection->serializedCharacters > kVisibleTextMaximumCharacters ||
      static_cast<std::int64_t>(projection->candidates.size()) > kVisibleTextMaximumElements) {
    violated("a frame's visible text is over its budgets", input);
  }
  (void)visibleTextFrameObject(*projection);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<Kind>(data[0] % static_cast<std::uint8_t>(Kind::count));
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto value = decodeBrowserProgramJSON(bytes);
  if (!value) return 0;
  switch (kind) {
    case Kind::locatorEvaluation:
      (void)readLocatorEvaluationAnswer(*value);
      (void)readLocatorEvaluationResult(*value);
      break;
    case Kind::transcript: readTranscript(*value, bytes); break;
    case Kind::workspaceExport: readWorkspaceExport(*value, bytes); break;
    case Kind::runtimeObjectValue: (void)decodeRuntimeObjectValue(*value, "probe"); break;
    case Kind::visibleText: readVisibleText(*value, bytes); break;
    default: break;
  }
  return 0;
}
