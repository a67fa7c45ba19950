#pragma once
// X11ModifierKeySource: the session's modifier keys from the raw key events of XInput 2 (2.1 and later
// give them to any client at the root, whatever window has the focus and whatever a window manager
// grabs), on a connection and a thread of its own. Keys are known by their XKB names (LALT/RALT for
// Option, LWIN/RWIN for Command, LFSH/RTSH, LCTL/RCTL), not by what they type, since the right Alt key
// often types AltGr. The word starts from the keys the server reports down at open and follows every
// press and release after it; every other key is dropped as it is read. Caps Lock is not read: it
// never blocks a chord. A lost connection turns every enabled tap off and says so through it; the
// source then reports no key down and no tap enables again. Its taps must go before it does.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/files/unique_descriptor.hpp"
#include "platform/desktop/main_context_post.hpp"
#include "platform/desktop/modifier_key_source.hpp"
#include "platform/desktop/x11/x11_desktop_failure.hpp"

namespace platform {

class XcbConnection;

class X11ModifierKeySource final : public ModifierKeySource {
 public:
  // Connects to `displayName` (never an inherited DISPLAY); every call at open waits at most
  // `callTimeout`. Tap events are handed to the main context through `post`.
  static std::expected<std::unique_ptr<X11ModifierKeySource>, X11DesktopFailure> open(
      const std::string& displayName, std::chrono::milliseconds callTimeout, MainContextPost post);
  ~X11ModifierKeySource() override;
  X11ModifierKeySource(const X11ModifierKeySource&) = delete;
  X11ModifierKeySource& operator=(const X11ModifierKeySource&) = delete;

  std::uint64_t combinedFlags() override { return flags_.load(); }
  std::expected<std::unique_ptr<ModifierKeyTap>, ModifierKeyTapFailure> createTap(ModifierKeyTapHandler handler) override;

 private:
  class Tap;
  struct TapState {
    ModifierKeyTapHandler handler;  // main context only
    std::atomic<bool> enabled = false;
  };

  X11ModifierKeySource(std::unique_ptr<XcbConnection> connection, MainContextPost post,
                       foundation::UniqueDescriptor wake, std::map<std::uint8_t, ModifierKey> keys);
  void run();
  void keyChanged(std::uint8_t keycode, bool down);
  void deliver(const ModifierKeyTapEvent& event);  // with tapsMutex_ held
  void connectionLost();

  std::unique_ptr<XcbConnection> connection_;  // the reader thread only, after open
  std::uint8_t inputOpcode_ = 0;
  MainContextPost post_;
  foundation::UniqueDescriptor wake_;
  const std::map<std::uint8_t, ModifierKey> keys_;  // keycode -> modifier key
  std::set<std::uint8_t> held_;                       // reader thread only
  std::atomic<std::uint64_t> flags_ = 0;
  std::atomic<bool> lost_ = false;
  std::atomic<bool> stopping_ = false;
  std::mutex tapsMutex_;
  std::set<std::shared_ptr<TapState>> taps_;
  std::thread thread_;
};

}  // namespace platform
