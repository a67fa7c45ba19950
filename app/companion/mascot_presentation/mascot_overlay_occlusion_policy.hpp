#pragma once
// Whether a window in front of the mascot's target covers the overlay: `occluded` by a named window,
// `unknown` when a covering window was not confirmed (or the target is not on screen), else `clear`.
// The windows that cover the overlay's core (see mascot_overlay_occlusion_scan.hpp) are classified
// one at a time, front to back, and the first ordinary window, dialog, sheet or menu among them wins,
// also over an unconfirmed window nearer the front. Each classification has the accessibility call's
// deadline: a hung application answers `unavailable` when it passes, so the check never hangs.
//
// A plain value: it keeps nothing of an evaluation. The order snapshot and the topology are read as they
// were taken, so a window that moves while a classification is awaited is judged where it was; the
// caller tells by the proposal's id whether the proposal it evaluated is still current.
#include <cstdint>
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_presentation/mascot_overlay_occlusion.hpp"
#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MascotOverlayOcclusionPolicy {
 public:
  // The accessibility interface's own messaging time-out.
  static const foundation::Clock::Duration kClassificationCallDeadline;

  struct Sources {
    // This application's windows: its companion and mascot panels never occlude.
    std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindowClassificationSource;
    std::shared_ptr<WindowOcclusionClassificationSource> classificationSource;
    // Outlives the policy: times the classification deadline.
    foundation::Clock& clock;
  };

  MascotOverlayOcclusionPolicy(int normalWindowLayer, std::int32_t wayfernProcessID, Sources sources,
                               foundation::Clock::Duration classificationCallDeadline = kClassificationCallDeadline);

  int normalWindowLayer() const { return normalWindowLayer_; }
  std::int32_t wayfernProcessID() const { return wayfernProcessID_; }

  // On the main thread. Fails only with `geometry`, for an examined candidate whose frame or whose
  // top-left reference cannot be used.
  boost::asio::awaitable<std::expected<MascotOverlayOcclusionDecision, MascotOverlayOcclusionFailure>> evaluate(
      MascotOverlayOcclusionProposal proposal, OnScreenWindowOrderSnapshot order, DesktopTopology topology) const;

 private:
  boost::asio::awaitable<WindowOcclusionClassification> classifyWithinDeadline(WindowIdentity identity) const;

  int normalWindowLayer_;
  std::int32_t wayfernProcessID_;
  Sources sources_;
  foundation::Clock::Duration classificationCallDeadline_;
};

}  // namespace wayfern
