#pragma once
// This application's window registry for tests: the windows registered, each with its attached-surface
// kind or none.
#include <unordered_map>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"

namespace wayfern::testing {

class ScriptedOwnedWindowSource final : public MascotOwnedWindowClassificationSource {
 public:
  explicit ScriptedOwnedWindowSource(std::int32_t processID) : processID_(processID) {}

  std::int32_t processID() const override { return processID_; }

  std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, MascotOwnedWindowClassificationUnavailability> classify(
      WindowIdentity identity) override {
    using Unavailability = MascotOwnedWindowClassificationUnavailability;
    if (identity.processID != processID_) return std::unexpected(Unavailability::processMismatch{processID_, identity.processID});
    const auto window = windows_.find(identity.windowID);
    if (window == windows_.end()) return std::unexpected(Unavailability::windowNotRegistered{identity});
    return window->second;
  }

  void registerWindow(std::uint32_t windowID, std::optional<MascotOwnedAttachedSurfaceKind> kind = std::nullopt) {
    windows_.insert_or_assign(windowID, kind);
  }

 private:
  std::int32_t processID_;
  std::unordered_map<std::uint32_t, std::optional<MascotOwnedAttachedSurfaceKind>> windows_;
};

}  // namespace wayfern::testing
