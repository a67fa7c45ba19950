#include "app/windows/observation_model/window_source_unavailability_reason.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wayfern {
namespace {

using Reason = WindowSourceUnavailabilityReason;
using Kind = WindowObservedFactKind;
using Semantic = WindowSystemSemanticSnapshotFailure;
using Capability = WindowManagementSystemCapability;
using SemanticFact = WindowSystemSemanticFact;

std::set<Kind> kindsOf(const Reason& reason) {
  std::set<Kind> kinds;
  for (const Kind kind : foundation::allCases<Kind>()) {
    if (reason.pertainsTo(kind)) kinds.insert(kind);
  }
  return kinds;
}

Reason semantic(SemanticFact fact, Semantic failure) {
  return Reason::systemSemanticSnapshot{fact, std::move(failure)};
}

TEST(WindowSourceUnavailabilityReason, EachReasonBelongsToOneSource) {
  EXPECT_EQ(Reason(Reason::observationStreamEnded{WindowEvidenceSource::pointerLocation}).requiredSource(),
            WindowEvidenceSource::pointerLocation);
  EXPECT_EQ(Reason(Reason::windowServerFieldUnavailable{WindowServerRecordField::layer}).requiredSource(),
            WindowEvidenceSource::windowServer);
  EXPECT_EQ(Reason(Reason::windowServerGeometryNormalizationFailed{
                       WindowGeometryNormalizationError::invalidCoordinateReference{0}})
                .requiredSource(),
            WindowEvidenceSource::windowServer);
  EXPECT_EQ(Reason(Reason::windowServerRecordMissing{}).requiredSource(), WindowEvidenceSource::windowServer);
  for (const SemanticFact fact : foundation::allCases<SemanticFact>()) {
    EXPECT_EQ(semantic(fact, Semantic::windowHasMultipleAssociatedSpaces{2}).requiredSource(),
              WindowEvidenceSource::displaySystem);
  }
}

TEST(WindowSourceUnavailabilityReason, PertainsToTheKindsItCanExplain) {
  using Plain = Semantic::Plain;
  const std::set<Kind> every(foundation::allCases<Kind>().begin(), foundation::allCases<Kind>().end());
  struct PertinenceCase {
    std::string name;
    Reason reason;
    std::set<Kind> kinds;
  };
  std::vector<PertinenceCase> cases = {
      {"stream ended", Reason::observationStreamEnded{WindowEvidenceSource::accessibility}, every},
      {"on-screen field",
       Reason::windowServerFieldUnavailable{WindowServerRecordField::isOnScreen},
       {Kind::visibility}},
      {"bounds field", Reason::windowServerFieldUnavailable{WindowServerRecordField::bounds}, {}},
      {"normalization",
       Reason::windowServerGeometryNormalizationFailed{WindowGeometryNormalizationError::invalidDisplayFrame{1}},
       {Kind::geometry}},
      {"record missing", Reason::windowServerRecordMissing{}, {Kind::geometry, Kind::lifecycle, Kind::visibility}},
      {"full screen, transition query missing",
       semantic(SemanticFact::fullscreen, Plain::desktopSpaceTransitionQueryUnavailable),
       {}},
      {"space phase, several spaces",
       semantic(SemanticFact::desktopSpaceTransitionPhase, Semantic::windowHasMultipleAssociatedSpaces{3}),
       {Kind::spacePhase}},
      {"full screen, no space",
       semantic(SemanticFact::fullscreen, Plain::windowHasNoAssociatedSpace),
       {Kind::fullscreen}},
      {"space phase, classification query failed",
       semantic(SemanticFact::desktopSpaceTransitionPhase, Plain::windowFullscreenClassificationQueryFailed),
       {}},
      {"space phase, transition payload",
       semantic(SemanticFact::desktopSpaceTransitionPhase, Plain::desktopSpaceTransitionPayloadInvalid),
       {Kind::spacePhase}},
  };
  // The four capability failures fit as their capability does.
  for (const Capability capability : foundation::allCases<Capability>()) {
    const bool fitsFullscreen = capability != Capability::desktopSpaceTransition;
    const bool fitsTransition = capability != Capability::windowFullscreenClassification;
    const Semantic failures[] = {
        Semantic::capabilityUnavailable{capability}, Semantic::capabilityContractMismatch{capability},
        Semantic::capabilityInvocationFailed{capability}, Semantic::capabilityInvocationStatusUnknown{capability}};
    for (const Semantic& failure : failures) {
      const std::string name =
          std::string(foundation::caseName(capability)) + " #" + std::to_string(failure.value.index());
      cases.push_back({name + " full screen", semantic(SemanticFact::fullscreen, failure),
                       fitsFullscreen ? std::set{Kind::fullscreen} : std::set<Kind>{}});
      cases.push_back({name + " transition", semantic(SemanticFact::desktopSpaceTransitionPhase, failure),
                       fitsTransition ? std::set{Kind::spacePhase} : std::set<Kind>{}});
    }
  }
  for (const auto& [name, reason, kinds] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kindsOf(reason), kinds);
  }
}

TEST(WindowSourceUnavailabilityReason, ReasonsCompareByCaseAndPayload) {
  EXPECT_EQ(Reason(Reason::windowServerRecordMissing{}), Reason(Reason::windowServerRecordMissing{}));
  EXPECT_NE(Reason(Reason::observationStreamEnded{WindowEvidenceSource::accessibility}),
            Reason(Reason::observationStreamEnded{WindowEvidenceSource::windowServer}));
  EXPECT_NE(semantic(SemanticFact::fullscreen, Semantic::windowHasMultipleAssociatedSpaces{2}),
            semantic(SemanticFact::fullscreen, Semantic::windowHasMultipleAssociatedSpaces{3}));
}

}  // namespace
}  // namespace wayfern
