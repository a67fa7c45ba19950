#pragma once
// ShareableContent: the windows whose images may be taken, with number, frame and owner, asked for
// once per capture. The answer comes through `completion`, on any thread, once; an implementation may
// also never answer, so the caller bounds its wait itself.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

struct ShareableWindow {
  std::uint32_t windowID = 0;
  DesktopRect frame;  // top-left window-server coordinates
  std::optional<std::int32_t> ownerProcessID;
  friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

// The windows in the server's order, or why there is no list.
using ShareableContentAnswer = std::expected<std::vector<ShareableWindow>, std::string>;

class ShareableContent {
 public:
  virtual ~ShareableContent() = default;
  // Desktop elements are left out; windows that are not on screen are included.
  virtual void query(std::function<void(ShareableContentAnswer)> completion) = 0;
};

}  // namespace platform
