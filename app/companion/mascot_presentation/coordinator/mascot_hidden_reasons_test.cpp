#include "app/companion/mascot_presentation/coordinator/mascot_hidden_reasons.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace mascot_hidden_reasons_test {

TEST(MascotHiddenReasons, AFailedSelectionHidesByTheKindOfItsIssue) {
  using Issue = MascotSurfaceIssue;
  const MascotPresentationCoordinatorFailure coordination =
      MascotPresentationCoordinatorFailure::overlayOcclusionClockFailure{};
  struct Case {
    const char* name;
    Issue issue;
    SurfaceHiddenReason hidden;
  };
  const Case cases[] = {
      {"targeting", Issue::targeting{MascotTargetResolutionControllerIssue::streamEndedUnexpectedly{}},
       SurfaceHiddenReason::targetUnavailable},
      {"observation", Issue::observation{WindowObservationControllerFailure::startupCancelled{}},
       SurfaceHiddenReason::targetUnavailable},
      {"attachment", Issue::attachment{SurfaceAttachmentError::targetNotConfigured{AttachedSurfaceKind::mascot}},
       SurfaceHiddenReason::targetUnavailable},
      {"snapshot", Issue::snapshot{MascotSnapshotPresentationFailure::geometryConflict{{1, 2}, {}}},
       SurfaceHiddenReason::targetEvidenceConflict},
      {"coordination", Issue::coordination{coordination}, SurfaceHiddenReason::coordinationFailure},
      {"overlay presentation",
       Issue::overlayPresentation{MascotOverlayPresentationFailure::applicationNotReady{{SurfaceID::random(), 1}}},
       SurfaceHiddenReason::presentationFailure},
  };
  for (const Case& c : cases) EXPECT_EQ(hiddenReasonForSurfaceIssue(c.issue), c.hidden) << c.name;
}

}  // namespace mascot_hidden_reasons_test
}  // namespace wayfern
