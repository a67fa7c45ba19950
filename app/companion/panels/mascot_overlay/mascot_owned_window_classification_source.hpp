#pragma once
// MacOSMascotOwnedWindowClassificationSource: for a window of this application's own process, whether
// it is one of our panels attached to another window and which one, so that the mascot never takes our
// own panels for its target nor for windows covering it. Our windows are GTK's toplevels; the attached
// panels are those in the process's registry. Main thread only.
#include <cstdint>
#include <expected>
#include <optional>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/owned_windows/owned_window_registry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "platform/desktop/own_windows.hpp"

namespace wayfern {

class MacOSMascotOwnedWindowClassificationSource final : public MascotOwnedWindowClassificationSource {
 public:
  // `registry` and `ownWindows` outlive the source.
  MacOSMascotOwnedWindowClassificationSource(std::int32_t processID, const OwnedWindowRegistry& registry,
                                             platform::OwnWindows& ownWindows)
      : processID_(processID), registry_(registry), ownWindows_(ownWindows) {}

  std::int32_t processID() const override { return processID_; }

  // The attached panel's kind, or none for another window of ours. Fails for a window of another process
  // (`processMismatch`) and for a number none of our windows has (`windowNotRegistered`: one just closed).
  std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, MascotOwnedWindowClassificationUnavailability>
  classify(WindowIdentity identity) override;

 private:
  std::int32_t processID_;
  const OwnedWindowRegistry& registry_;
  platform::OwnWindows& ownWindows_;
};

}  // namespace wayfern
