#pragma once
// X11EventReader: the desktop's observation connection, read on a thread of its own. It watches the
// windows someone wants (the client and the window manager's frame around it), the root window's
// EWMH properties, screen changes and the pointer's buttons, and turns what the server announces into
// the layer's notifications: geometry (on a move or a resize, found by reading the frame again), window
// events (moved, resized, minimised, brought back, destroyed), application activation (the active
// window's process changed), termination (a process that owned windows ended), active desktop changes,
// screen parameter changes and button presses, and a change signal per window for each notice that may
// change what the window list reads of it (see WindowChangeSignals). It also keeps the watched windows' space readings (see
// X11SpaceReadings), the monitor layout and the watched windows' facts current, so the desktop answers
// repeated space, screen and record queries without asking the server. And it counts the notices that
// may change the on-screen window list (the root's children, the managed clients and the properties the
// list is made of), so a list read while the count stayed the same is still current.
//
// When the connection breaks (the server ended), the reader records `connectionLost`, calls the lost
// handler once and its thread ends; nothing else is affected. Stopping (the destructor) wakes the
// thread and joins it.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "foundation/files/unique_descriptor.hpp"
#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/x11/x11_desktop_failure.hpp"
#include "platform/desktop/x11/x11_kept_readings.hpp"
#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/x11_space_readings.hpp"
#include "platform/desktop/x11/x11_window_facts.hpp"
#include "platform/desktop/desktop_registrations.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

class X11EventReader {
 public:
  using LostHandler = std::function<void(const X11DesktopFailure&)>;

  // Fails when the connection cannot be opened or lacks an extension the reader needs.
  static std::expected<std::unique_ptr<X11EventReader>, X11DesktopFailure> start(
      const std::string& displayName, std::shared_ptr<DesktopRegistrations> registrations,
      std::chrono::milliseconds callTimeout, LostHandler lost);
  ~X11EventReader();
  X11EventReader(const X11EventReader&) = delete;
  X11EventReader& operator=(const X11EventReader&) = delete;

  std::optional<X11DesktopFailure> failure() const;
  // The process of the last window that was active; kept while no window is.
  std::optional<std::int32_t> lastActiveProcessID() const;
  // Blocks, at most the call time-out, until the server has taken the event selections of every
  // interest change made before the call: what happens to a window after it is observed is announced.
  // False when they were not taken in time or the connection is lost.
  bool awaitInterestApplied();
  // The space facts of the watched windows and the number of desktops, kept current from the notices.
  const X11SpaceReadings& spaceReadings() const { return spaceReadings_; }
  // The monitor layout as last read after a screen change or a change of the work area or current
  // desktop; nothing while a reading failed or once the connection is lost.
  std::optional<X11MonitorLayout> currentLayout() const;
  // A watched window's facts as last read after a notice that may change them; nothing for a window
  // whose facts some change could reach without a notice (one nested deeper than its frame).
  std::optional<X11WindowFacts> currentFacts(xcb_window_t client) const { return currentFacts_.of(client); }
  // How many notices that may change the on-screen window list have come, counted once the server has
  // taken the selections they called for; nothing once the connection is lost (no notice comes then).
  // Read it before reading the list: the list is current while the count is unchanged.
  std::optional<std::uint64_t> onScreenListChanges() const;

 private:
  // Interest changes asked for (on any thread) and those whose selections the server has taken.
  struct InterestProgress {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t requested = 0;
    std::uint64_t applied = 0;
    bool abandoned = false;
  };
  struct Watched {
    xcb_window_t frame = 0;
    // The client sits right in its frame, or on the root: every move of it comes as a notice.
    bool shallow = false;
    std::optional<DesktopRect> lastFrame;
    // The frame window's size as its last notice gave it.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> frameSize;
    bool hidden = false;
  };

  X11EventReader(std::unique_ptr<XcbConnection> connection, std::shared_ptr<DesktopRegistrations> registrations,
                 std::chrono::milliseconds callTimeout, LostHandler lost, foundation::UniqueDescriptor wake);
  void run();
  void handle(const xcb_generic_event_t& event);
  void applyInterest();
  void watch(xcb_window_t client);
  void selectFrame(xcb_window_t client, Watched& watched);
  // A frame's notice of a new size comes before its client's, which the window manager sends once it
  // has resized the client too: a reading in between finds the client's old size, so only the client's
  // notice is read on. A frame that only moved, which its client is not told of, is read at once.
  bool frameResizedAheadOfItsClient(xcb_window_t client, const xcb_configure_notify_event_t& configure);
  void geometryMayHaveChanged(xcb_window_t client);
  // Reads the client's facts again and keeps them for currentFacts when its notices cover them.
  std::optional<X11WindowFacts> refreshFacts(xcb_window_t client);
  void hiddenMayHaveChanged(xcb_window_t client, const std::optional<X11WindowFacts>& facts);
  void spaceMayHaveChanged(xcb_window_t client);
  void desktopsMayHaveChanged();
  void layoutMayHaveChanged();
  void activeWindowMayHaveChanged(bool announce);
  void refreshOwners();
  void pointerButton(std::uint32_t button, bool pressed);
  // Whether the notice may change what the on-screen window list reads.
  bool mayChangeOnScreenList(const xcb_generic_event_t& event) const;
  // The selections the on-screen list's notices need on the root's children and the managed clients.
  void selectTopLevel(xcb_window_t window);
  void selectListedClients(const std::set<xcb_window_t>& added);
  // Counts the changes seen, once the server has taken the selections made for them.
  void settleOnScreenListChanges();
  bool reportedByTheRoot(const xcb_generic_event_t& event) const;
  void ownersEnded(const std::vector<pid_t>& ended);
  void ownerMayHaveEndedWith(pid_t owner);
  X11Deadline deadline() const { return std::chrono::steady_clock::now() + callTimeout_; }
  std::optional<xcb_window_t> clientOf(xcb_window_t window) const;
  // Waits until the connection, the wake-up or an owner's process descriptor is ready, at most a second.
  void waitForActivity();
  void reportLost();

  std::unique_ptr<XcbConnection> connection_;
  std::shared_ptr<DesktopRegistrations> registrations_;
  std::chrono::milliseconds callTimeout_;
  LostHandler lost_;
  std::shared_ptr<foundation::UniqueDescriptor> wake_;
  std::shared_ptr<InterestProgress> interest_ = std::make_shared<InterestProgress>();
  std::uint8_t inputOpcode_ = 0;
  std::uint8_t screenChangeEvent_ = 0;
  std::uint8_t randrNotifyEvent_ = 0;
  // Reader thread only.
  std::map<xcb_window_t, Watched> watched_;
  // The processes owning the listed client windows, each with the descriptor that tells its end, and the
  // owner of each client window until its destruction is read.
  struct Owners {
    std::map<pid_t, foundation::UniqueDescriptor> processes;
    std::map<xcb_window_t, pid_t> ofClient;
  } owners_;
  std::set<xcb_window_t> knownClients_;
  X11MonitorLayout layout_;
  X11SpaceReadings spaceReadings_;
  X11KeptReadings<X11WindowFacts> currentFacts_;

  mutable std::mutex mutex_;
  std::optional<X11DesktopFailure> failure_;
  std::optional<std::int32_t> activeProcessID_;
  std::optional<X11MonitorLayout> currentLayout_;
  // Reader thread only: a change was seen (or a selection made) since the last count.
  bool onScreenListChangePending_ = true;
  std::atomic<std::uint64_t> onScreenListChanges_{0};
  std::atomic<bool> onScreenListTrusted_{true};

  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace platform
