#pragma once
// X11SessionInput: the session's focus stream and the events posted to one client on an X11 display.
//
// The stream watches, on a connection and a thread of its own: `_NET_ACTIVE_WINDOW` of the root (a
// change is reported as the new window's owner taking the key focus from the owner of the last window
// that held it, with that window as the identifier that gives it back), and the raw presses of XInput 2
// whose source is not an XTEST device: a person's buttons and keys, never input any client faked. X11
// lets no client hold back another's events, so the stream cannot drop: the focus is given back by
// activating that window again. Devices plugged in later are read as they were at the start. The same
// raw presses give the time of the last key of a device and of the last faked key (KeyboardActivity).
//
// Posting sends the client its activation as a synthetic FocusIn (GTK 3 takes it and shows its focus
// widget focused; GTK 4 ignores it). Clicks and keys a client receives through the server's event
// sending are marked as sent; a window takes them only when a client selected the core events on it,
// which toolkits reading XInput 2 (GTK 3 and GTK 4) never do, while plain X clients (Xt, Xaw) do.
#include <atomic>
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "foundation/files/unique_descriptor.hpp"
#include "platform/desktop/focus_event_stream.hpp"
#include "platform/desktop/keyboard_activity.hpp"
#include "platform/desktop/synthetic_focus_posting.hpp"
#include "platform/desktop/window_addressed_keys.hpp"
#include "platform/desktop/x11/x11_desktop_failure.hpp"

namespace platform {

class XcbConnection;

class X11SessionInput final : public FocusEventStream,
                              public SyntheticFocusPosting,
                              public WindowAddressedKeys,
                              public KeyboardActivity {
 public:
  // Connects twice to `displayName` (never an inherited DISPLAY); every call waits at most `callTimeout`.
  static std::expected<std::unique_ptr<X11SessionInput>, X11DesktopFailure> open(const std::string& displayName,
                                                                                 std::chrono::milliseconds callTimeout);
  ~X11SessionInput() override;
  X11SessionInput(const X11SessionInput&) = delete;
  X11SessionInput& operator=(const X11SessionInput&) = delete;

  // --- FocusEventStream ---
  std::expected<FocusFilterToken, FocusFilterInstallFailure> installFilter(FocusEventFilter filter) override;
  // False once the watching connection is gone.
  bool filterEnabled(FocusFilterToken token) override;
  void removeFilter(FocusFilterToken token) override;
  bool canDrop() const override { return false; }
  // --- SyntheticFocusPosting ---
  void postApplicationActivation(std::int32_t processID, std::uint32_t windowID) override;
  // A client selected core button presses on the window, where the focus click arrives.
  bool windowAddressedEventsAvailable(std::uint32_t windowID) override;
  // Sends the press and release as the server's sent events.
  void postFocusClick(std::int32_t processID, std::uint32_t windowID, DesktopPoint screen, DesktopPoint windowLocal) override;
  // --- WindowAddressedKeys ---
  // A client selected core key presses on the window.
  bool takesKeys(std::uint32_t windowID) override;
  bool postKey(std::uint32_t windowID, std::uint8_t keycode, std::uint16_t modifierState, bool press) override;
  // --- KeyboardActivity ---
  // When the reader thread read the presses.
  KeyPressTimes lastKeyPresses() override;

 private:
  X11SessionInput(std::unique_ptr<XcbConnection> watching, std::unique_ptr<XcbConnection> posting,
                  std::chrono::milliseconds callTimeout, foundation::UniqueDescriptor wake);
  void run();
  void handle(const void* event);
  void activeWindowMayHaveChanged();
  void deliver(const FocusStreamEvent& event);
  std::optional<std::int32_t> ownerOf(std::uint32_t window);
  // Whether some client selected any of the core events of `mask` on the window; false when it is gone.
  bool selectsCoreEvents(std::uint32_t windowID, std::uint32_t mask);
  std::chrono::steady_clock::time_point deadline() const { return std::chrono::steady_clock::now() + callTimeout_; }

  std::unique_ptr<XcbConnection> watching_;  // the reader thread only
  std::unique_ptr<XcbConnection> posting_;   // under postingMutex_
  std::mutex postingMutex_;
  std::chrono::milliseconds callTimeout_;
  foundation::UniqueDescriptor wake_;
  std::uint8_t inputOpcode_ = 0;
  std::set<std::uint16_t> fakingDevices_;      // reader thread only, after start
  std::uint32_t lastActiveWindow_ = 0;         // reader thread only
  // Held while filters run, so a removal waits for them; taken before `mutex_`.
  std::mutex deliveryMutex_;
  mutable std::mutex mutex_;
  // Under `mutex_`.
  struct Filters {
    std::map<FocusFilterToken, FocusEventFilter> installed;
    FocusFilterToken nextToken = 1;
  } filters_;
  KeyPressTimes keyPresses_;
  std::atomic<bool> lost_ = false;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
