#pragma once
// MacOSAttachedSurfaceFrameCommitter: the one per process that moves our attached panels with their
// window group while the person drags the window they follow. It makes the group move at its first
// need and turns the accelerated path off for good once the move cannot be made or one move fails;
// nothing of that reaches the caller, who then always moves the panel the ordinary way. On X11 the
// first need turns it off (macos_owned_window_transaction.hpp). Main thread only.
#include <functional>
#include <memory>
#include <variant>

#include "app/owned_windows/macos_owned_window_transaction.hpp"

namespace wayfern {

class MacOSAttachedSurfaceFrameCommitter {
 public:
  using TransactionMaker =
      std::function<std::expected<std::unique_ptr<OwnedWindowGroupMove>, OwnedWindowGroupMove::Failure>()>;

  explicit MacOSAttachedSurfaceFrameCommitter(TransactionMaker makeTransaction = &MacOSOwnedWindowTransaction::create)
      : makeTransaction_(std::move(makeTransaction)) {}

  // The group move, made at the first read; none when it cannot be made (which turns acceleration off).
  OwnedWindowGroupMove* transaction();
  bool accelerationDisabled() const { return accelerationDisabled_; }
  // Moves `panel` to `origin` with its group while acceleration is on; the first failure turns it off.
  void acceleratedMove(const OwnedPanel& panel, const AppKitGlobalPoint& origin);

 private:
  struct NotAttempted {};
  struct Unavailable {};
  TransactionMaker makeTransaction_;
  std::variant<NotAttempted, Unavailable, std::unique_ptr<OwnedWindowGroupMove>> transaction_;
  bool accelerationDisabled_ = false;
};

}  // namespace wayfern
