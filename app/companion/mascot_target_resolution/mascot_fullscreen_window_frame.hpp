#pragma once
// The frame of a window's full-screen group. A full-screen window (or one with detached bars) can show
// as several window-server windows of one process stacked on each other; the mascot sits on the top edge
// of the whole group, so the group is resolved from the on-screen order: the chosen window (the seed)
// grown upwards by the aligned windows whose bottom edge touches its top edge, plus the windows inside
// it against its top or bottom edge.
#include <expected>
#include <variant>
#include <vector>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

// How far the group reaches beyond the seed on each side, in the window server's top-left space.
struct MascotFullscreenWindowFrameExtensions {
  double top = 0;
  double left = 0;
  double right = 0;
  double bottom = 0;
  friend bool operator==(const MascotFullscreenWindowFrameExtensions&,
                         const MascotFullscreenWindowFrameExtensions&) = default;
};

struct MascotFullscreenWindowFrame {
  AppKitGlobalRect frame;
  // The seed, then the windows that grew the group upwards in the order they were added, then the
  // windows inside it.
  std::vector<WindowIdentity> memberIdentities;
  MascotFullscreenWindowFrameExtensions extensionsFromSeed;
  WindowEvidence evidence;  // of the order snapshot the group was resolved from
  friend bool operator==(const MascotFullscreenWindowFrame&, const MascotFullscreenWindowFrame&) = default;
};

struct MascotFullscreenWindowFrameFailure {
  OBSERVATION_CASE(seedMissing, WindowIdentity identity;);
  // `currentTop` is the group's top (minimum y, top-left space) when several windows could extend it.
  OBSERVATION_CASE(ambiguousUpperSurface, double currentTop = 0; std::vector<WindowIdentity> candidates;);
  OBSERVATION_CASE(geometry, WindowGeometryNormalizationError error;);
  OBSERVATION_CASES(MascotFullscreenWindowFrameFailure, seedMissing, ambiguousUpperSurface, geometry);
};

struct MascotFullscreenWindowFrameResolution {
  OBSERVATION_CASE(resolved, MascotFullscreenWindowFrame frame;);
  OBSERVATION_CASE(unavailable, MascotFullscreenWindowFrameFailure failure;);
  OBSERVATION_CASES(MascotFullscreenWindowFrameResolution, resolved, unavailable);
};

// What tells one group from another: without frame, evidence or the top at an ambiguity, so a group
// that only moves keeps its signature and one that gains or loses a bar does not.
struct MascotFullscreenWindowFrameFailureSignature {
  OBSERVATION_CASE(seedMissing, WindowIdentity identity;);
  OBSERVATION_CASE(ambiguousUpperSurface, std::vector<WindowIdentity> candidates;);
  OBSERVATION_CASE(geometry, );
  OBSERVATION_CASES(MascotFullscreenWindowFrameFailureSignature, seedMissing, ambiguousUpperSurface, geometry);
};

struct MascotFullscreenWindowFrameSignature {
  OBSERVATION_CASE(resolved, std::vector<WindowIdentity> memberIdentities;
                   MascotFullscreenWindowFrameExtensions extensionsFromSeed;);
  OBSERVATION_CASE(unavailable, MascotFullscreenWindowFrameFailureSignature failure;);
  OBSERVATION_CASES(MascotFullscreenWindowFrameSignature, resolved, unavailable);
};

MascotFullscreenWindowFrameSignature signature(const MascotFullscreenWindowFrameResolution& resolution);

struct MascotFullscreenWindowFrameResolverConfigurationError {
  OBSERVATION_CASE(invalidEdgeTolerance, double edgeTolerance = 0;);
  OBSERVATION_CASES(MascotFullscreenWindowFrameResolverConfigurationError, invalidEdgeTolerance);
};

class MascotFullscreenWindowFrameResolver {
 public:
  // Two edges touch or align when they differ by at most `edgeTolerance` points; it must be finite and
  // not negative.
  static std::expected<MascotFullscreenWindowFrameResolver, MascotFullscreenWindowFrameResolverConfigurationError>
  create(double edgeTolerance);

  double edgeTolerance() const { return edgeTolerance_; }

  // `seed` as the eligibility rules chose it, from `order`; `topLeftReferenceMaxY` flips the group's
  // top-left frame into the bottom-left space. Every failure is the `unavailable` case.
  MascotFullscreenWindowFrameResolution resolve(const OnScreenWindowCandidate& seed,
                                                const OnScreenWindowOrderSnapshot& order,
                                                double topLeftReferenceMaxY) const;

 private:
  explicit MascotFullscreenWindowFrameResolver(double edgeTolerance) : edgeTolerance_(edgeTolerance) {}
  double edgeTolerance_;
};

}  // namespace wayfern
