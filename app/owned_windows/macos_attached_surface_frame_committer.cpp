#include "app/owned_windows/macos_attached_surface_frame_committer.hpp"

namespace wayfern {

OwnedWindowGroupMove* MacOSAttachedSurfaceFrameCommitter::transaction() {
  if (std::holds_alternative<NotAttempted>(transaction_)) {
    auto made = makeTransaction_();
    if (made) {
      transaction_ = std::move(*made);
    } else {
      accelerationDisabled_ = true;
      transaction_ = Unavailable{};
    }
  }
  auto* available = std::get_if<std::unique_ptr<OwnedWindowGroupMove>>(&transaction_);
  return available ? available->get() : nullptr;
}

void MacOSAttachedSurfaceFrameCommitter::acceleratedMove(const OwnedPanel& panel, const AppKitGlobalPoint& origin) {
  if (accelerationDisabled_) return;
  OwnedWindowGroupMove* move = transaction();
  if (move == nullptr) return;
  if (!move->movePanel(panel, origin)) accelerationDisabled_ = true;
}

}  // namespace wayfern
