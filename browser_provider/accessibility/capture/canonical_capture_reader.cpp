#include "browser_provider/accessibility/capture/canonical_capture_reader.hpp"

#include <utility>
#include <vector>

#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_combiner.hpp"
#include "browser_provider/accessibility/capture/capture_frame_document.hpp"
#include "browser_provider/accessibility/capture/capture_frame_walk.hpp"
#include "browser_provider/accessibility/capture/capture_tab_facts.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "platform/utc_time_text.hpp"

namespace browser_provider {

namespace {

std::optional<std::string> stringMember(const foundation::Json& object, std::string_view name) {
  const auto* member = object.find(name);
  if (member == nullptr || member->ifString() == nullptr) return std::nullopt;
  return *member->ifString();
}

}  // namespace

std::expected<BrowserAXCanonicalReadResult, BrowserProgramFailure> CorvaneZurireviAXCanonicalCaptureReader::capture(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    foundation::Clock::TimePoint deadline) const {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::inspect,
                                             deadline);
  return runPrepared(session,
                     [this](CorvaneZurireviDebuggerPageSession& prepared) { return captureInSession(prepared); });
}

std::expected<BrowserAXCanonicalReadResult, BrowserProgramFailure>
CorvaneZurireviAXCanonicalCaptureReader::captureInSession(CorvaneZurireviDebuggerPageSession& session) const {
  auto facts = readCaptureTabFacts(session);
  if (!facts) return std::unexpected(std::move(facts.error()));

  std::vector<BrowserAXCanonicalDocument> documents;
  auto walked =
      walkCaptureFrames(session, [&](const AXCaptureFrameVisit& visit) -> std::expected<void, BrowserProgramFailure> {
        auto document = readCaptureFrameDocument(session, visit);
        if (!document) return std::unexpected(std::move(document.error()));
        documents.push_back(std::move(*document));
        return {};
      });
  if (!walked) return std::unexpected(std::move(walked.error()));

  auto combined = BrowserAXCanonicalCombiner::combine(documents);
  if (!combined) return std::unexpected(std::move(combined.error()));
  if (auto live = walked->topology.capture(session); !live) return std::unexpected(std::move(live.error()));
  if (auto unchanged = verifyCaptureTabFactsUnchanged(session, *facts); !unchanged) {
    return std::unexpected(std::move(unchanged.error()));
  }

  BrowserAXCanonicalCapture capture;
  capture.capturedAt = platform::utcTimeText(wallClock_(), "%Y-%m-%dT%H:%M:%S", platform::UtcTimePrecision::seconds);
  capture.tabID = session.target().tabID;
  capture.title = stringMember(facts->result, "title");
  capture.url = stringMember(facts->result, "url");
  if (!capture.url) capture.url = walked->frames.entries.front().frame.url;
  capture.active = facts->active;
  capture.nodes = std::move(combined->nodes);
  capture.warnings = std::move(combined->warnings);
  return BrowserAXCanonicalReadResult{std::move(capture), std::move(walked->frames), std::move(walked->topology),
                                      session.target()};
}

}  // namespace browser_provider
