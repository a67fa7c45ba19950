#pragma once
// X11KeyReceipts: the keys the server takes from the XTest keyboards, seen on a connection of its own
// through the raw key events of XInput 2, each with where the server routes keys at that moment: the
// process of the window that holds the input focus and the process of the window the window manager
// holds active. X11 lets no client hold back or re-route another client's keys, so this only confirms
// and reports; a keyboard grab of another client is not seen (the focus still names the window), though
// one that freezes the keyboard holds the keys' raw events back with them.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/x11/x11_desktop_failure.hpp"

namespace platform {

class XcbConnection;

struct X11KeyRouting {
  // The process of the active window; nullopt when no window is active.
  std::optional<std::int32_t> frontmostProcessID;
  // The process whose window holds the input focus; 0 when no window holds it or its client is unknown.
  std::int32_t focusedProcessID = 0;
  friend bool operator==(const X11KeyRouting&, const X11KeyRouting&) = default;
};

class X11KeyReceipts {
 public:
  // Connects to `displayName`; fails without XInput 2.2 or without an XTest keyboard to watch.
  static std::expected<std::unique_ptr<X11KeyReceipts>, X11DesktopFailure> open(const std::string& displayName,
                                                                                 std::chrono::milliseconds callTimeout);
  ~X11KeyReceipts();
  X11KeyReceipts(const X11KeyReceipts&) = delete;
  X11KeyReceipts& operator=(const X11KeyReceipts&) = delete;

  // Where keys go now.
  std::expected<X11KeyRouting, X11DesktopFailure> routing();
  // One routing per XTest key press or release the server took since the last call, in order.
  std::expected<std::vector<X11KeyRouting>, X11DesktopFailure> take();
  // Forgets the keys taken so far, so that the next `take` sees only what comes later.
  std::expected<void, X11DesktopFailure> drain();

 private:
  X11KeyReceipts(std::unique_ptr<XcbConnection> connection, std::chrono::milliseconds callTimeout);
  std::expected<std::size_t, X11DesktopFailure> countKeys();

  std::unique_ptr<XcbConnection> connection_;
  std::chrono::milliseconds callTimeout_;
  std::uint8_t inputOpcode_ = 0;
  std::set<std::uint16_t> xtestKeyboards_;
  // The focused and the active window of the last routing read.
  std::vector<std::uint32_t> lastWindows_;
};

}  // namespace platform
