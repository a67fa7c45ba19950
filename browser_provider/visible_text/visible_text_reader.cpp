#include "browser_provider/visible_text/visible_text_reader.hpp"

#include <algorithm>

#include "browser_provider/page_state/page_revision_difference.hpp"
#include "browser_provider/page_state/page_state_identifiers.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "browser_provider/visible_text/visible_text_expression.hpp"
#include "browser_provider/visible_text/visible_text_projector.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using foundation::JsonObject;
using Reason = BrowserVisibleTextTruncationReason;

constexpr std::int64_t kSharedMainCharacters = 15'000;
constexpr std::int64_t kSharedMainElements = 150;
constexpr std::int64_t kChildCharacters = 5'000;
constexpr std::int64_t kChildElements = 50;

std::unexpected<Failure> readFailed(std::string evidence) {
  return std::unexpected(Failure::pageSnapshotInvalid("browser.page.visibleText", std::move(evidence)));
}

bool fitsTransport(const foundation::Json& result) {
  const auto encoded = encodedData(result);
  return encoded && encoded->size() <= kVisibleTextTransportBytes;
}

bool unreachableChild(const BrowserPageFrame& frame, const Failure& failure) {
  return !frame.isMain && failure.innermostFailure().kind() == Failure::Case::debuggerCommandFailed;
}

}  // namespace

std::int64_t remainingChildCharacters(const std::vector<BrowserVisibleTextFrameProjection>& projections) {
  const auto frames = static_cast<std::int64_t>(projections.size());
  const std::int64_t main = projections.empty() ? 0 : projections.front().serializedCharacters;
  std::int64_t children = 0;
  for (std::size_t index = 1; index < projections.size(); ++index) children += projections[index].serializedCharacters;
  return std::max<std::int64_t>(
      0, std::min(kVisibleTextMaximumCharacters - main - children - frames, kChildCharacters - children - frames));
}

std::int64_t remainingChildElements(const std::vector<BrowserVisibleTextFrameProjection>& projections) {
  std::int64_t used = 0;
  for (std::size_t index = 1; index < projections.size(); ++index) {
    used += static_cast<std::int64_t>(projections[index].candidates.size());
  }
  return std::max<std::int64_t>(0, kChildElements - used);
}

std::expected<BrowserProgramJSONValue, Failure> CorvaneZurireviVisibleTextReader::read(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation) const {
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::visibleText,
                                             deadline_);
  return runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    return readVisibleText(prepared, target, invocation);
  });
}

std::expected<BrowserVisibleTextFrameProjection, Failure> CorvaneZurireviVisibleTextReader::evaluateVisibleTextScript(
    const BrowserPageFrame& frame, CorvaneZurireviDebuggerPageSession& session, std::int64_t maximumCharacters,
    std::int64_t maximumElements, bool reviewerOnly) {
  auto world = session.sendCommand(
      "Page.createIsolatedWorld",
      JsonObject{{"frameId", frame.frameID},
                 {"worldName", std::string(reviewerOnly ? kVisibleTextWorldName : kElementStateWorldName)},
                 {"grantUniveralAccess", false}});
  if (!world) return std::unexpected(std::move(world.error()));
  const auto* context = world->find("executionContextId");
  const auto* contextID = context != nullptr ? context->ifInteger() : nullptr;
  if (contextID == nullptr || *contextID < 1) return readFailed("isolated-world-context-invalid");
  auto answer = session.sendCommand(
      "Runtime.evaluate",
      JsonObject{{"expression", visibleTextExpression(maximumCharacters, maximumElements, reviewerOnly)},
                 {"contextId", *contextID},
                 {"returnByValue", true},
                 {"awaitPromise", false},
                 {"includeCommandLineAPI", false},
                 {"silent", true},
                 {"userGesture", false}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  return CorvaneZurireviVisibleTextProjector::project(*answer, frame, maximumCharacters, maximumElements, reviewerOnly);
}

std::expected<BrowserProgramJSONValue, Failure> CorvaneZurireviVisibleTextReader::readVisibleText(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageTarget& target,
    BrowserProgramInvocationContext& invocation) {
  auto frames = fetchFrameList(session);
  if (!frames) return std::unexpected(std::move(frames.error()));
  if (frames->empty() || !frames->front().isMain) return readFailed("main-frame-missing");
  BrowserVisibleTextReadOutcome read;
  read.sourceFrameCount = static_cast<std::int64_t>(frames->size());
  if (frames->size() > kVisibleTextMaximumFrames) read.reasons.insert(Reason::frameLimit);
  const bool shared = frames->size() > 1;
  const auto inScope = std::min(frames->size(), kVisibleTextMaximumFrames);
  for (std::size_t index = 0; index < inScope; ++index) {
    const auto& frame = (*frames)[index];
    std::int64_t characters = shared ? kSharedMainCharacters : kVisibleTextMaximumCharacters;
    std::int64_t elements = shared ? kSharedMainElements : kVisibleTextMaximumElements;
    if (index > 0) {
      characters = remainingChildCharacters(read.projections);
      elements = remainingChildElements(read.projections);
      if (characters == 0 || elements == 0) {
        read.reasons.insert(characters == 0 ? Reason::characterLimit : Reason::elementLimit);
        break;
      }
    }
    auto projection = evaluateVisibleTextScript(frame, session, characters, elements, true);
    if (!projection && index > 0 && unreachableChild(frame, projection.error())) {
      read.unavailableFrames.push_back({frame, projection.error().code()});
      read.reasons.insert(Reason::frameProjectionUnavailable);
      continue;
    }
    if (!projection) return std::unexpected(std::move(projection.error()));
    const bool truncated = !projection->truncationReasons.empty();
    read.reasons.insert(projection->truncationReasons.begin(), projection->truncationReasons.end());
    read.projections.push_back(std::move(*projection));
    if (truncated) break;
  }
  auto after = fetchFrameList(session);
  if (!after) return std::unexpected(std::move(after.error()));
  if (*after != *frames) return std::unexpected(Failure::documentChanged());
  if (read.projections.empty() || !read.projections.front().frame.isMain) {
    return readFailed("main-frame-projection-missing");
  }
  std::vector<BrowserVisibleTextCandidate> candidates;
  for (const auto& projection : read.projections) {
    candidates.insert(candidates.end(), projection.candidates.begin(), projection.candidates.end());
  }
  // Measured before anything is recorded, with stand-in identifiers as long as the ones the registration
  // hands out: a result too large to carry back leaves the program's last snapshot as it was.
  read.snapshotID = newPageStateIdentifier(kVisibleTextSnapshotPrefix);
  for (const auto& candidate : candidates) {
    read.elements.push_back(elementObject(candidate.semanticObject, newPageStateIdentifier(kElementReferencePrefix)));
  }
  if (!fitsTransport(visibleTextResult(target, read))) {
    return std::unexpected(
        Failure::resourceLimit(BrowserProgramResource::pageInspectTransportBytes, kVisibleTextTransportBytes));
  }
  auto registered =
      invocation.registerVisibleTextSnapshot(target, read.projections.front().frame, std::move(candidates));
  if (!registered) return std::unexpected(std::move(registered.error()));
  read.snapshotID = std::move(registered->snapshotID);
  read.elements = std::move(registered->elements);
  return BrowserProgramJSONValue(visibleTextResult(target, read));
}

}  // namespace browser_provider
