#pragma once
// MacOSComputerPasteObservation: whether the target took a paste, from its accessibility layer. It
// listens for the application's text-change notifications, which count only once the paste keystroke
// was prepared and the target read the clipboard, and compares the focused text element's selection
// and length with a baseline taken before the paste. Created right before a paste and finished once.
// Blocking accessibility calls: make them on the thread that delivers the keys.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/computer_use/request_model/computer_keyboard_failure.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

class MacOSComputerPasteObservation {
 public:
  struct Snapshot {
    std::optional<std::int64_t> location;
    std::optional<std::int64_t> length;
    std::optional<std::int64_t> characters;
    static std::optional<Snapshot> read(platform::AccessibilityClient& client, const platform::AccessibilityElement& element);
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };

  MacOSComputerPasteObservation(platform::AccessibilityClient& client, std::int32_t processID, std::uint32_t windowID);
  ~MacOSComputerPasteObservation();
  MacOSComputerPasteObservation(const MacOSComputerPasteObservation&) = delete;
  MacOSComputerPasteObservation& operator=(const MacOSComputerPasteObservation&) = delete;

  // Any thread.
  void markPrepared();
  void markRead();
  // Whether anything can be observed at all: an observer or a baseline.
  bool observing() const { return observer_.has_value() || baseline_.has_value(); }
  bool hasSettled();
  ComputerPasteSettlement finish();

 private:
  struct Signal;
  platform::AccessibilityClient& client_;
  std::shared_ptr<Signal> signal_;
  std::optional<platform::AccessibilityObserverToken> observer_;
  std::optional<platform::AccessibilityElement> focusedElement_;
  std::optional<Snapshot> baseline_;
  std::optional<ComputerPasteSettlement> reason_;
};

}  // namespace wayfern
