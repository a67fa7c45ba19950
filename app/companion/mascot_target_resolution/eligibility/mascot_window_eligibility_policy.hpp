#pragma once
// MascotWindowEligibilityPolicy: which window carries the mascot. For an on-screen window order it
// confirms the frontmost application's first eligible window, or the visually frontmost eligible window on
// the display under the pointer, and reports every window it passed over with the reason. The cheap field
// rules run over every candidate first; the desktop topology is read only when a window survives them, and
// the accessibility question (standard window controls, cached) is asked only for survivors on a display,
// only until the first eligible one. The resolver owns one policy; main thread only. Destroy it only once
// its operations in progress have ended or been cancelled.
#include <cstdint>
#include <expected>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/mascot_window_control_classification_cache.hpp"
#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"
#include "app/companion/mascot_target_resolution/mascot_pointer_display_retention.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

struct MascotWindowEligibilityConfiguration {
  // Their windows are never eligible, and such a frontmost application is excluded.
  std::set<std::int32_t> excludedProcessIDs;
  // This application's process: its attached surfaces are never eligible, its other windows are.
  std::int32_t ownedProcessID = 0;
  // Kept for the vocabulary's `nonNormalLayer`; no rule examines a window's layer.
  std::int64_t normalWindowLayer = 0;
  // Points; the narrowest window that can carry the mascot (a window exactly this wide can).
  double minimumTargetWidth = 0;
  MascotFullscreenWindowFrameResolver fullscreenWindowFrameResolver;
};

// Used on the main thread only. Shared: the managed-display and own-window sources serve the policies
// of later recoveries too. `clock` outlives the policy's classifications (a deadline may still be pending
// when the policy goes).
struct MascotWindowEligibilitySources {
  std::shared_ptr<WindowManagedDisplayProviding> managedDisplaySource;
  std::shared_ptr<DesktopTopologyProviding> topologyProvider;
  std::shared_ptr<PointerLocationSource> pointerLocationSource;
  std::shared_ptr<WindowStandardControlClassificationSource> controlClassificationSource;
  std::shared_ptr<MascotOwnedWindowClassificationSource> ownedWindowClassificationSource;
  foundation::Clock& clock;
};

template <typename T>
using MascotWindowEligibilityResult = std::expected<T, MascotWindowEligibilityPolicyFailure>;

class MascotWindowEligibilityPolicy final {
 public:
  // How long one standard-control classification may take before it counts as `unavailable`.
  static const foundation::Clock::Duration kClassificationCallDeadline;

  // Starts with no retained pointer display, a fresh classification scope and an empty cache.
  MascotWindowEligibilityPolicy(MascotWindowEligibilityConfiguration configuration,
                                MascotWindowEligibilitySources sources);
  MascotWindowEligibilityPolicy(const MascotWindowEligibilityPolicy&) = delete;
  MascotWindowEligibilityPolicy& operator=(const MascotWindowEligibilityPolicy&) = delete;

  const MascotWindowEligibilityConfiguration& configuration() const { return configuration_; }

  bool isExcluded(std::int32_t processID) const;

  // The first eligible window of `candidates` (front to back, all of `orderSnapshot` or a part of it),
  // with every rejection made: the field-rule rejections of all candidates in their order, then those of
  // the survivors examined up to the eligible one. `orderSnapshot` gives the full-screen group.
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityScanResult>> scan(
      std::vector<OnScreenWindowCandidate> candidates, OnScreenWindowOrderSnapshot orderSnapshot);

  // `confirmed` with the first eligible window of the process, `frontmostApplicationNotOrderedOnScreen`
  // when it has no window in the order, else `frontmostApplicationHasNoEligibleWindow`.
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityDecision>> frontmostApplicationDecision(
      std::int32_t processID, OnScreenWindowOrderSnapshot orderSnapshot);

  // The first eligible window, across all applications, that lies on the display under the pointer (or
  // the display last under it while the pointer is on none): `confirmed` with its pointer display
  // selection, else `visualFrontmostHasNoEligibleWindow`. The pointer is read once, at the start.
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityDecision>> visualFrontmostScan(
      OnScreenWindowOrderSnapshot orderSnapshot);

  // The visual scan, except that a winning window of this application while another one (`processID`)
  // is frontmost gives way to that application's own decision.
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityDecision>> visualFrontmostDecision(
      std::int32_t processID, OnScreenWindowOrderSnapshot orderSnapshot);

  // After the active space changed: the frontmost application's decision, then the visual scan, combined.
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotActiveSpaceEligibilityDecision>> activeSpaceDecision(
      std::int32_t processID, OnScreenWindowOrderSnapshot orderSnapshot);

  // The cached standard-control classification of a window (asked of the source when not cached).
  boost::asio::awaitable<WindowStandardControlClassification> standardControlClassification(WindowIdentity identity);
  // When the frontmost application changes to another process or is lost.
  void resetClassificationScope();
  // When the same application is activated again, or a focused-window event arrives.
  void invalidateUnconfirmedClassifications();
  void cancelClassificationTasks();

  const MascotWindowControlClassificationCache& classificationCache() const { return classifications_; }
  const MascotPointerDisplayRetentionPolicy& pointerDisplayRetention() const { return pointerDisplayRetention_; }

 private:
  // The public operations copy their arguments once; these work on the copies.
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityScanResult>> scanCandidates(
      std::span<const OnScreenWindowCandidate> candidates, const OnScreenWindowOrderSnapshot& orderSnapshot);
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityDecision>> decideForApplication(
      std::int32_t processID, const OnScreenWindowOrderSnapshot& orderSnapshot);
  boost::asio::awaitable<MascotWindowEligibilityResult<MascotWindowEligibilityDecision>> scanOnPointerDisplay(
      const OnScreenWindowOrderSnapshot& orderSnapshot);
  bool isOwnWindowWhileOtherIsFrontmost(const MascotEligibleWindowCandidate& winner,
                                        std::int32_t frontmostProcessID) const;

  MascotWindowEligibilityConfiguration configuration_;
  MascotWindowEligibilitySources sources_;
  MascotPointerDisplayRetentionPolicy pointerDisplayRetention_;
  MascotWindowControlClassificationCache classifications_;
};

}  // namespace wayfern
