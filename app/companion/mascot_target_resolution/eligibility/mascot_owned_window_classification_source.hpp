#pragma once
// Which of this application's own windows are surfaces it attaches to other windows (a companion panel,
// the mascot overlay): those never carry the mascot. Implemented over the application's own window
// registry; read on the main thread, never through the accessibility bus.
#include <cstdint>
#include <expected>
#include <optional>

#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

class MascotOwnedWindowClassificationSource {
 public:
  virtual ~MascotOwnedWindowClassificationSource() = default;

  // The process whose windows this source classifies.
  virtual std::int32_t processID() const = 0;

  // The attached-surface kind of the window, or nullopt for an own window that is none (a home or
  // conversation window). Fails with `processMismatch` for a window of another process and
  // `windowNotRegistered` for a window number the application does not know. Main thread only.
  virtual std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, MascotOwnedWindowClassificationUnavailability>
  classify(WindowIdentity identity) = 0;
};

}  // namespace wayfern
