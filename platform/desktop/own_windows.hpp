#pragma once
// OwnWindows: this application's own windows by window number, for classifying them without asking
// the accessibility bus (a synchronous call to ourselves from the main context would block).
#include <cstdint>
#include <optional>

namespace platform {

struct OwnWindowButton {
  bool exists = false;
  bool hidden = false;
  friend bool operator==(const OwnWindowButton&, const OwnWindowButton&) = default;
};

struct OwnWindowDescription {
  // The window this one is attached to as a sheet; absent for a free window.
  std::optional<std::uint32_t> sheetParent;
  bool isModalPanel = false;
  bool canBecomeMain = true;
  OwnWindowButton closeButton;
  OwnWindowButton minimizeButton;
  OwnWindowButton zoomButton;
  friend bool operator==(const OwnWindowDescription&, const OwnWindowDescription&) = default;
};

class OwnWindows {
 public:
  virtual ~OwnWindows() = default;
  // nullopt when the window is not one of ours. Main context only.
  virtual std::optional<OwnWindowDescription> windowWithNumber(std::uint32_t windowID) = 0;
};

}  // namespace platform
