#pragma once
// When a companion panel may take the keyboard and which of its key changes it reports. A click makes
// the panel key itself and reports the click (`onInteraction`); the key change that click causes is
// not reported again as a key activation. While any companion panel is being ordered out or closed, no
// companion panel may become key. Main thread only.
#include <cstdint>
#include <optional>

#include "app/companion/model/presentation/companion_presentation_state.hpp"

namespace wayfern {

struct MacOSCompanionPanelKeyActivationGate {
  int reportingSuppressionDepth = 0;
};

// The window number of the companion panel being ordered out or closed now, shared by every companion
// panel. Set for the span of one order-out or close and restored afterwards, so nested ones restore the
// outer value.
class CompanionPanelClosingGuard {
 public:
  static std::optional<std::uint32_t> closingWindowNumber() { return closing_; }
  explicit CompanionPanelClosingGuard(std::uint32_t windowNumber) : previous_(closing_) { closing_ = windowNumber; }
  ~CompanionPanelClosingGuard() { closing_ = previous_; }
  CompanionPanelClosingGuard(const CompanionPanelClosingGuard&) = delete;
  CompanionPanelClosingGuard& operator=(const CompanionPanelClosingGuard&) = delete;

 private:
  static inline std::optional<std::uint32_t> closing_;
  std::optional<std::uint32_t> previous_;
};

// Raises the gate's depth for the span of one key request of the panel's own.
class SuppressedKeyRequest {
 public:
  explicit SuppressedKeyRequest(MacOSCompanionPanelKeyActivationGate& gate) : gate_(gate) { ++gate_.reportingSuppressionDepth; }
  ~SuppressedKeyRequest() { --gate_.reportingSuppressionDepth; }
  SuppressedKeyRequest(const SuppressedKeyRequest&) = delete;
  SuppressedKeyRequest& operator=(const SuppressedKeyRequest&) = delete;

 private:
  MacOSCompanionPanelKeyActivationGate& gate_;
};

inline bool companionPanelCanBecomeKey() { return !CompanionPanelClosingGuard::closingWindowNumber().has_value(); }
inline bool companionPanelCanBecomeMain(CompanionPresentationMode mode) {
  return mode == CompanionPresentationMode::fullscreenTile;
}
// Whether the panel's becoming key is reported as a key activation.
inline bool companionPanelReportsKeyActivation(CompanionPresentationMode mode, const MacOSCompanionPanelKeyActivationGate& gate) {
  return mode == CompanionPresentationMode::desktopAttachment && companionPanelCanBecomeKey() &&
         gate.reportingSuppressionDepth == 0;
}

}  // namespace wayfern
