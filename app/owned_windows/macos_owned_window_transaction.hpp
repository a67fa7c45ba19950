#pragma once
// MacOSOwnedWindowTransaction: a move of one of our panels together with its window group, committed
// at once, used while the person drags the window the panel follows. X11 has no such move: a window is
// moved on its own, so the transaction cannot be made here and the panels move the ordinary way (the
// frame committer turns the accelerated path off at its first need). The failure cases keep their
// meaning for a desktop that has the move.
#include <expected>
#include <memory>

#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

class OwnedPanel;

// A move of a panel with its window group: the transaction once made.
class OwnedWindowGroupMove {
 public:
  enum class Failure {
    unsupportedPlatform,
    frameworkUnavailable,    // the desktop has no move of a window with its group
    symbolsUnavailable,      // it has, but not every call the move needs
    invalidOwnedPanel,       // no usable window number, or not one of ours
    invalidGeometry,         // no screen, or an origin or height that is not finite
    connectionUnavailable,   // no connection to the window server
    transactionUnavailable,  // the server made no transaction
  };
  virtual ~OwnedWindowGroupMove() = default;
  // `origin` in bottom-left global points.
  virtual std::expected<void, Failure> movePanel(const OwnedPanel& panel, const AppKitGlobalPoint& origin) = 0;
};

struct MacOSOwnedWindowTransaction {
  // On X11 always `frameworkUnavailable`.
  static std::expected<std::unique_ptr<OwnedWindowGroupMove>, OwnedWindowGroupMove::Failure> create() {
    return std::unexpected(OwnedWindowGroupMove::Failure::frameworkUnavailable);
  }
};

}  // namespace wayfern
