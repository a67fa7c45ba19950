#include "app/windows/window_classification/own_window_classification.hpp"

#include <memory>

#include <boost/asio/post.hpp>

#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

boost::asio::awaitable<std::optional<platform::OwnWindowDescription>> describeOwnWindow(
    boost::asio::any_io_executor mainExecutor, platform::OwnWindows& ownWindows, std::uint32_t windowID) {
  // A one-shot rather than a spawn: the caller's cancellation is not forwarded into the main executor.
  auto description = std::make_shared<foundation::OneShot<std::optional<platform::OwnWindowDescription>>>();
  boost::asio::post(mainExecutor, [description, &ownWindows, windowID] {
    description->resume(ownWindows.windowWithNumber(windowID));
  });
  co_return co_await description->wait();
}

WindowOcclusionClassification ownWindowOcclusion(const std::optional<platform::OwnWindowDescription>& window,
                                                 WindowIdentity identity) {
  using Classification = WindowOcclusionClassification;
  if (!window) return Classification::unavailable{AccessibilityObservationFailure::targetElementMissing{identity}};
  if (window->sheetParent) return Classification::sheet{};
  if (window->isModalPanel) return Classification::dialog{};
  if (window->canBecomeMain) return Classification::ordinaryWindow{};
  return Classification::unknown{};
}

WindowStandardControlClassificationOutcome ownWindowControls(const std::optional<platform::OwnWindowDescription>& window,
                                                             WindowIdentity identity) {
  using Outcome = WindowStandardControlClassificationOutcome;
  if (!window) return Outcome::unavailable{AccessibilityObservationFailure::targetElementMissing{identity}};
  if (!window->canBecomeMain) return Outcome::notAccessibilityTopLevelWindow{};
  Outcome::controls controls;
  const auto shown = [](const platform::OwnWindowButton& button) { return button.exists && !button.hidden; };
  if (shown(window->closeButton)) controls.present.insert(WindowStandardControl::close);
  if (shown(window->minimizeButton)) controls.present.insert(WindowStandardControl::minimize);
  if (shown(window->zoomButton)) controls.present.insert(WindowStandardControl::zoom);
  return controls;
}

}  // namespace wayfern
