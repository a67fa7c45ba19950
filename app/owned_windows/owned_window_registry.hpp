#pragma once
// OwnedWindowRegistry: which of this application's windows are panels attached to another
// application's window, by X window number. A panel enters it when its window is made and leaves it
// when the window is destroyed, so a window number never names a panel that is gone. One per process,
// shared by every panel's presenter and by the classification of our own windows. Main thread only.
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace wayfern {

enum class OwnedPanelKind { companion, mascotOverlay };

class OwnedWindowRegistry {
 public:
  void add(std::uint32_t windowID, OwnedPanelKind kind) { panels_[windowID] = kind; }
  void remove(std::uint32_t windowID) { panels_.erase(windowID); }
  std::optional<OwnedPanelKind> kindOf(std::uint32_t windowID) const {
    const auto found = panels_.find(windowID);
    if (found == panels_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::unordered_map<std::uint32_t, OwnedPanelKind> panels_;
};

}  // namespace wayfern
