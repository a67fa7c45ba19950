#pragma once
// CompanionLocalTargetWindows: the windows of this application itself as the companion's target
// operations need them (a companion may sit beside one of our own windows). Main context only; the
// frames are in the bottom-left global space.
#include <cstdint>
#include <optional>

#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

class CompanionLocalTargetWindows {
 public:
  virtual ~CompanionLocalTargetWindows() = default;
  // nullopt when no window of ours has the number.
  virtual std::optional<AppKitGlobalRect> frameOfWindow(std::uint32_t windowID) = 0;
  virtual void setFrameOrigin(std::uint32_t windowID, AppKitGlobalPoint origin) = 0;
  // The frame at the current origin with a new size, redrawn.
  virtual void setFrame(std::uint32_t windowID, AppKitGlobalRect frame) = 0;
  // The frame the window's own screen rule allows it: moved back onto its screen where it lies off it.
  virtual AppKitGlobalRect constrainFrameToScreen(std::uint32_t windowID, AppKitGlobalRect frame) = 0;
  // This application is active and the window is its main window.
  virtual bool isActiveMainWindow(std::uint32_t windowID) = 0;
  // This application's main window, if any: its number as the toolkit gives it (may lie outside 32 bits).
  virtual std::optional<std::int64_t> mainWindowNumber() = 0;
  // Activates this application and asks the window to become key and come to the front.
  virtual void activateAndBringToFront(std::uint32_t windowID) = 0;
};

}  // namespace wayfern
