#include "browser_provider/visible_text/visible_text_result.hpp"

#include "browser_provider/visible_text/visible_text_expression.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Reason = BrowserVisibleTextTruncationReason;

JsonObject projectionDescription() {
  return {{"mode", "vadedVisibleDOMReview"},
          {"includes", JsonArray{"interactiveElements", "elementsWithDirectText"}},
          {"excludes", JsonArray{"cssInvisibleElements", "hiddenAndAriaHiddenSubtrees", "inputAndTextareaValues"}},
          {"boundsCoordinateSpace", "frameViewportCSSPixels"},
          {"occlusionTested", false}};
}

JsonObject truncationObject(const BrowserVisibleTextReadOutcome& read) {
  JsonArray reasons;
  // The set orders its reasons as the enumeration does: characterLimit, elementLimit, frameLimit, ...
  for (const auto reason : read.reasons) reasons.emplace_back(std::string(foundation::caseName(reason)));
  std::int64_t examined = 0;
  std::int64_t characters = 0;
  for (const auto& projection : read.projections) {
    examined += projection.examinedCandidateCount;
    characters += projection.serializedCharacters;
  }
  // One line break between consecutive frames.
  if (read.projections.size() >= 2) characters += static_cast<std::int64_t>(read.projections.size()) - 1;
  JsonArray unavailable;
  for (const auto& frame : read.unavailableFrames) {
    unavailable.emplace_back(
        JsonObject{{"frameId", frame.frame.frameID}, {"url", frame.frame.url}, {"reason", frame.reason}});
  }
  return {{"reasons", std::move(reasons)},
          {"sourceFrameCount", read.sourceFrameCount},
          {"projectedFrameCount", static_cast<std::int64_t>(read.projections.size())},
          {"examinedCandidateCount", examined},
          {"emittedElementCount", static_cast<std::int64_t>(read.elements.size())},
          {"serializedCharacters", characters},
          {"maximumCharacters", kVisibleTextMaximumCharacters},
          {"maximumElements", kVisibleTextMaximumElements},
          {"maximumNodeCharacters", kVisibleTextMaximumNodeCharacters},
          {"unavailableFrames", std::move(unavailable)}};
}

}  // namespace

JsonObject visibleTextFrameObject(const BrowserVisibleTextFrameProjection& projection) {
  return {{"frameId", projection.frame.frameID},
          {"loaderId", projection.frame.loaderID},
          {"url", projection.frame.url},
          {"isMain", projection.frame.isMain},
          {"viewport", projection.viewport},
          {"emittedElementCount", static_cast<std::int64_t>(projection.candidates.size())},
          {"serializedCharacters", projection.serializedCharacters}};
}

JsonArray visibleTextUncertainty(const std::set<Reason>& reasons, std::size_t unavailableCount) {
  JsonArray uncertainty;
  if (reasons.contains(Reason::characterLimit) || reasons.contains(Reason::elementLimit)) {
    uncertainty.emplace_back("The Vaded-aligned visible-text content budget was reached.");
  }
  if (reasons.contains(Reason::frameLimit)) {
    uncertainty.emplace_back("The Provider frame projection limit was reached.");
  }
  if (unavailableCount > 0) {
    uncertainty.emplace_back("One or more child frames could not be projected by the current Chrome debugger session.");
  }
  return uncertainty;
}

JsonObject visibleTextResult(const BrowserPageTarget& target, const BrowserVisibleTextReadOutcome& read) {
  const auto& main = read.projections.front();
  JsonArray frames;
  for (const auto& projection : read.projections) frames.emplace_back(visibleTextFrameObject(projection));
  const bool partial = !read.reasons.empty();
  return {{"status", partial ? "partial" : "succeeded"},
          {"target", target.jsonValue()},
          {"snapshotId", read.snapshotID},
          {"document", JsonObject{{"url", main.frame.url}, {"title", main.documentTitle}}},
          {"projection", projectionDescription()},
          {"frames", std::move(frames)},
          {"blocks", JsonArray(read.elements.begin(), read.elements.end())},
          {"contentTrust", "untrustedBrowserContent"},
          {"truncation", truncationObject(read)},
          {"uncertainty", visibleTextUncertainty(read.reasons, read.unavailableFrames.size())},
          {"availableNextSteps", JsonArray{}},
          {"decisionRequired", partial}};
}

}  // namespace browser_provider
