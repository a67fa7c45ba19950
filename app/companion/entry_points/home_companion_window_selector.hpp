#pragma once
// HomeCompanionWindowSelector: the window a companion opened from the home window is for, since no
// window of another application is targeted there. It is the frontmost window of a fresh on-screen
// order that belongs to another application, is visible, wide enough, lies on a display and is a
// top-level accessibility window with standard window controls; the cheap checks come first and only
// their survivors are asked of their application, one at a time. No scoring: the frontmost eligible
// window wins. Nothing is kept between calls. Main thread only.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <memory>

#include "app/companion/entry_points/home_companion_window_selection.hpp"

namespace wayfern {

class OnScreenWindowOrderingSource;
class DesktopTopologyProviding;
class WindowStandardControlClassificationSource;

using HomeCompanionWindowSelectionResult =
    std::expected<HomeCompanionWindowSelection, HomeCompanionWindowSelectionFailure>;

class HomeCompanionWindowSelector {
 public:
  HomeCompanionWindowSelector(std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource,
                              std::shared_ptr<DesktopTopologyProviding> topologyProvider,
                              std::shared_ptr<WindowStandardControlClassificationSource> controlClassificationSource,
                              HomeCompanionWindowBasicEligibilityPolicy basicEligibilityPolicy);

  boost::asio::awaitable<HomeCompanionWindowSelectionResult> selectWindow() const;

 private:
  std::shared_ptr<OnScreenWindowOrderingSource> windowOrderingSource_;
  std::shared_ptr<DesktopTopologyProviding> topologyProvider_;
  std::shared_ptr<WindowStandardControlClassificationSource> controlClassificationSource_;
  HomeCompanionWindowBasicEligibilityPolicy basicEligibilityPolicy_;
};

// The first of the cheap checks `candidate` fails, in their order; none when it passes them all.
std::optional<HomeCompanionWindowBasicIneligibilityReason> basicIneligibility(
    const OnScreenWindowCandidate& candidate, const HomeCompanionWindowBasicEligibilityPolicy& policy);

}  // namespace wayfern
