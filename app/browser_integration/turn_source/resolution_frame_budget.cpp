#include "app/browser_integration/turn_source/resolution_frame_budget.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "app/browser_integration/turn_source/preparation_diagnostic_compaction.hpp"
#include "app/browser_integration/turn_source/turn_source_json.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::size_t kFrameDiagnosticBudget = 4096;

// The available resolution taken apart: the evidence is changed on its own and put back to be measured.
class ReducedResolution {
 public:
  ReducedResolution(JsonObject resolution, JsonObject source, JsonObject evidence)
      : resolution_(std::move(resolution)), source_(std::move(source)), evidence_(std::move(evidence)) {}

  JsonObject& source() { return source_; }
  JsonObject& evidence() { return evidence_; }

  // Sets each key of the mapping diagnostic to an empty list and appends `reason` to its reasons.
  void amendDiagnostic(std::initializer_list<std::string_view> keys, std::string_view reason) {
    const auto found = evidence_.find("mappingDiagnostic");
    if (found == evidence_.end() || found->second.ifObject() == nullptr) return;
    auto& diagnostic = *found->second.ifObject();
    for (const auto key : keys) diagnostic.insert_or_assign(std::string(key), JsonArray{});
    JsonArray reasons;
    if (const auto* listed = foundation::findMember(diagnostic, "reasons"); listed && listed->ifArray()) {
      bool allTexts = true;
      for (const auto& entry : *listed->ifArray()) allTexts = allTexts && entry.ifString() != nullptr;
      if (allTexts) reasons = *listed->ifArray();
    }
    reasons.emplace_back(std::string(reason));
    diagnostic.insert_or_assign("reasons", std::move(reasons));
  }

  // The composed resolution when it fits; none when it does not; a failure when it cannot be written.
  std::expected<std::optional<JsonObject>, BrowserTurnSourceFailure> composeAndMeasure() {
    source_.insert_or_assign("chromeWindowEvidence", evidence_);
    auto composed = resolution_;
    composed.insert_or_assign("source", source_);
    const auto bytes = turnSourceJsonBytes(Json(composed));
    if (!bytes) return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::jsonInvalid));
    if (*bytes > kTurnSourceFrameByteLimit) return std::optional<JsonObject>();
    return std::optional<JsonObject>(std::move(composed));
  }

 private:
  JsonObject resolution_;
  JsonObject source_;
  JsonObject evidence_;
};

#define TURN_SOURCE_RETURN_IF_FITS(reduced)            \
  do {                                                  \
    auto measured = (reduced).composeAndMeasure();      \
    if (!measured) return std::unexpected(measured.error()); \
    if (*measured) return std::move(**measured);        \
  } while (false)

}  // namespace

std::expected<foundation::JsonObject, BrowserTurnSourceFailure> fitResolutionToFrameBudget(
    foundation::JsonObject resolution) {
  const auto bytes = turnSourceJsonBytes(Json(resolution));
  if (!bytes) return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::jsonInvalid));
  if (*bytes <= kTurnSourceFrameByteLimit) return resolution;

  const auto invalidFrame = std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::invalidFrame));
  const auto* status = foundation::findString(resolution, "status");
  const auto* source = foundation::findMember(resolution, "source");
  if (status == nullptr || *status != "available" || source == nullptr || source->ifObject() == nullptr) {
    return invalidFrame;
  }
  const auto* evidence = source->find("chromeWindowEvidence");
  if (evidence == nullptr || evidence->ifObject() == nullptr) return invalidFrame;
  ReducedResolution reduced(resolution, *source->ifObject(), *evidence->ifObject());

  if (const auto found = reduced.source().find("connectionPreparation");
      found != reduced.source().end() && found->second.ifObject()) {
    found->second = compactPreparationDiagnostic(*found->second.ifObject(), kFrameDiagnosticBudget,
                                                 "diagnosticOmittedForFrameBudget", true);
    TURN_SOURCE_RETURN_IF_FITS(reduced);
  }
  reduced.amendDiagnostic({"urlAttributeReads", "windowIdentifierReads"}, "urlAttributeReadsOmittedForFrameBudget");
  TURN_SOURCE_RETURN_IF_FITS(reduced);
  reduced.amendDiagnostic({"missingObservationWindowIDs", "emptyURLWindowIDs", "matchingURLWindowIDs"},
                          "diagnosticWindowIDsOmittedForFrameBudget");
  TURN_SOURCE_RETURN_IF_FITS(reduced);

  auto& window = reduced.evidence();
  if (const auto native = window.find("nativeWindow"); native != window.end() && native->second.ifObject()) {
    auto& nativeWindow = *native->second.ifObject();
    if (nativeWindow.erase("title") > 0) {
      nativeWindow.insert_or_assign("titleUnavailableReason", "windowTitleOmittedForFrameBudget");
      TURN_SOURCE_RETURN_IF_FITS(reduced);
    }
  }
  if (window.erase("geometryGroup") > 0) {
    window.erase("urlUniqueInGeometryGroup");
    window.insert_or_assign("urlUniqueInProcess", false);
    reduced.amendDiagnostic({}, "geometryGroupOmittedForFrameBudget");
    TURN_SOURCE_RETURN_IF_FITS(reduced);
  }
  window = JsonObject{{"status", "windowMetadataExceedsContextFrameBudget"}};
  TURN_SOURCE_RETURN_IF_FITS(reduced);
  return invalidFrame;
}

std::expected<std::string, BrowserTurnSourceFailure> encodeSourceContext(foundation::JsonObject context) {
  auto fitted = fitResolutionToFrameBudget(JsonObject{{"status", "available"}, {"source", std::move(context)}});
  if (!fitted) return std::unexpected(fitted.error());
  const auto* source = foundation::findMember(*fitted, "source");
  if (source == nullptr || source->ifObject() == nullptr) {
    return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::invalidResolution));
  }
  auto text = turnSourceJsonText(*source);
  if (!text) return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::jsonInvalid));
  return std::move(*text);
}

}  // namespace wayfern
