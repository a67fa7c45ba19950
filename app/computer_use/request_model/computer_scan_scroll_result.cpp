#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"

#include <algorithm>
#include <map>

namespace wayfern {

std::string_view atBoundaryDescription(ComputerScanScrollBoundary boundary) {
  switch (boundary) {
    case ComputerScanScrollBoundary::top:
      return "The selected scroll region is at the top. To continue scrolling, choose a different direction.";
    case ComputerScanScrollBoundary::bottom:
      return "The selected scroll region is at the bottom. To continue scrolling, choose a different direction.";
    case ComputerScanScrollBoundary::left:
      return "The selected scroll region is at the left boundary. To continue scrolling, choose a different direction.";
    case ComputerScanScrollBoundary::right:
      return "The selected scroll region is at the right boundary. To continue scrolling, choose a different direction.";
    default: return "The selected scroll region is at a confirmed boundary.";
  }
}

void mergeJSONObjectMembers(const foundation::JsonObject& source, foundation::JsonObject& target) {
  for (const auto& [key, value] : source) target.insert_or_assign(key, value);
}

foundation::Json ComputerScanScrollResult::jsonValue() const {
  using Status = ComputerScanScrollStatus;
  foundation::JsonObject object;
  object.emplace("scrollsPerformed", scrollsPerformed);
  object.emplace("text", text);
  object.emplace("totalCharacters", totalCharacters);
  object.emplace("status", foundation::caseName(status));
  object.emplace("stopReason", stopReason == ComputerScanScrollStopReason::maximumScrollsReached ? std::string_view("screenLimit")
                                                                                                   : foundation::caseName(stopReason));
  foundation::JsonObject coverage{{"screens", screens}, {"reachedBoundary", status == Status::atBoundary}};
  if (coverageMeasurement && coverageMeasurement->ifObject() != nullptr) mergeJSONObjectMembers(*coverageMeasurement->ifObject(), coverage);
  object.emplace("coverage", foundation::Json(std::move(coverage)));
  if (!overlapCorrections.empty()) object.emplace("overlapCorrections", foundation::Json(foundation::JsonArray(overlapCorrections)));
  if (continuation) object.insert_or_assign("continuation", *continuation);
  if (continuationUnavailable) object.insert_or_assign("continuationUnavailable", *continuationUnavailable);
  if (evidencePath) {
    object.insert_or_assign("evidence",
                            foundation::Json(foundation::JsonObject{
                                {"manifestPath", *evidencePath},
                                {"coordinateSpace", "windowLocalPoints"},
                                {"textUnit", "Offsets and lengths count user-perceived characters (extended grapheme clusters)."}}));
  }
  if (observationEvidence) object.insert_or_assign("observationEvidence", *observationEvidence);
  if (regionExecution) object.insert_or_assign("regionExecution", *regionExecution);
  if (textScope) object.insert_or_assign("textScope", *textScope);
  if (timings) object.insert_or_assign("timings", *timings);
  if (visuals) object.insert_or_assign("visuals", *visuals);
  object.insert_or_assign("elapsedMs", elapsedMilliseconds);
  if (boundary) {
    object.insert_or_assign("boundary", foundation::caseName(*boundary));
    if (status == Status::atBoundary) object.insert_or_assign("description", atBoundaryDescription(*boundary));
  }
  if (moreContent) object.insert_or_assign("moreContent", *moreContent);
  if (unknownReason) object.insert_or_assign("reason", foundation::caseName(*unknownReason));
  if (status == Status::unchanged) {
    object.insert_or_assign("description",
                            "The selected region did not move after scrolling. It may already be at the requested "
                            "boundary; no native boundary position was available. The captured content is returned normally.");
    object.insert_or_assign("boundaryAssessment", "possibleBoundary");
  }
  object.insert_or_assign("taskCompletionEstablished", false);
  object.insert_or_assign("taskCompletionAuthority", "model");
  std::map<std::int64_t, std::vector<const ComputerScanScrollPageRecord*>> pages;
  for (const auto& record : pageRecords) pages[record.pageNumber].push_back(&record);
  foundation::JsonArray renderedPages;
  for (const auto& [number, records] : pages) {
    foundation::JsonArray ranges;
    for (const auto* record : records) {
      ranges.emplace_back(foundation::JsonObject{{"offset", record->textOffset}, {"length", record->textLength}});
    }
    foundation::JsonObject page{{"page", number}, {"textRanges", foundation::Json(std::move(ranges))}};
    if (records.front()->imagePath) page.emplace("imagePath", *records.front()->imagePath);
    if (std::any_of(records.begin(), records.end(), [](const auto* record) { return record->continuity == "unknown"; })) {
      page.emplace("continuity", "unknown");
    }
    renderedPages.emplace_back(std::move(page));
  }
  object.insert_or_assign("pages", foundation::Json(std::move(renderedPages)));
  if (status == Status::outcomeUnknown) {
    object.insert_or_assign("decisionRequired", true);
    object.insert_or_assign("actionReplayAuthorized", false);
    foundation::JsonArray steps{"inspectSavedEvidence", "observeSameTarget", "chooseNewExplicitCollection"};
    if (continuation) steps.emplace_back("continueSameRegion");
    object.insert_or_assign("availableNextSteps", foundation::Json(std::move(steps)));
  }
  if (textFile) object.insert_or_assign("textFile", *textFile);
  if (nextOffset) object.insert_or_assign("nextOffset", *nextOffset);
  if (observationError) object.insert_or_assign("observationError", *observationError);
  return foundation::Json(std::move(object));
}

foundation::Json ComputerScanScrollFailure::jsonValue() const {
  switch (kind) {
    case Case::observationFailed: return foundation::Json(foundation::JsonObject{{"error", code}});
    case Case::invalidContinuation:
      return foundation::Json(foundation::JsonObject{{"error", code}, {"scrollsPerformed", 0}, {"decisionRequired", true}});
    case Case::inspection:
      if (inspection) return inspection->jsonValue();
      break;
    case Case::capture:
      if (capture) return capture->jsonValue();
      break;
    case Case::pointer:
      if (pointer) return pointer->jsonValue();
      break;
    case Case::interrupted:
      if (progress) return *progress;
      break;
    case Case::artifactDirectoryUnavailable:
      return foundation::Json(foundation::JsonObject{{"error", "artifactDirectoryUnavailable"}});
    case Case::artifactWriteFailed: break;
  }
  return foundation::Json(foundation::JsonObject{{"error", "artifactWriteFailed"}});
}

}  // namespace wayfern
