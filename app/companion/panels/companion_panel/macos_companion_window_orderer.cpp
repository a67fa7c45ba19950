#include "app/companion/panels/companion_panel/macos_companion_window_orderer.hpp"

namespace wayfern {
namespace {

// The X protocol's error code for a window the server does not know.
constexpr std::int32_t kBadWindow = 3;

}  // namespace

std::expected<void, CompanionWindowOrderingFailure> MacOSCompanionWindowOrderer::orderAbove(
    MacOSCompanionPanel& panel, std::uint32_t targetWindowNumber) const {
  OwnedPanel& window = panel.window();
  if (window.isClosed() || window.windowID() == 0) {
    return std::unexpected(CompanionWindowOrderingFailure::invalidPanelWindowID{window.isClosed() ? 0 : window.windowID()});
  }
  if (targetWindowNumber == 0) return std::unexpected(CompanionWindowOrderingFailure::invalidTargetWindowID{0});
  auto ordered = window.orderAbove(targetWindowNumber);
  if (ordered) return {};
  switch (ordered.error().kind()) {
    case OwnedPanelOrderingFailure::Case::panelClosed:
      return std::unexpected(CompanionWindowOrderingFailure::invalidPanelWindowID{0});
    case OwnedPanelOrderingFailure::Case::invalidTargetWindow:
      return std::unexpected(CompanionWindowOrderingFailure::invalidTargetWindowID{targetWindowNumber});
    case OwnedPanelOrderingFailure::Case::targetMissing:
      return std::unexpected(CompanionWindowOrderingFailure::orderRejected{kBadWindow});
    case OwnedPanelOrderingFailure::Case::orderRejected:
      return std::unexpected(
          CompanionWindowOrderingFailure::orderRejected{std::int32_t(std::get<std::uint8_t>(ordered.error().payload()))});
  }
  return std::unexpected(CompanionWindowOrderingFailure::orderRejected{0});
}

}  // namespace wayfern
