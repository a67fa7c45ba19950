#pragma once
// FocusEventStream: what a session-wide filter sees of the desktop's input and focus changes, for the
// guard that keeps a background application from taking the user's focus. Two kinds of events reach an
// installed filter: a press of a button or key made by a person (never one this or any program faked),
// and a notification that the keyboard focus moved to an application's window.
//
// A filter may answer drop; a stream that can only watch (X11, where no client can hold back another
// client's events) passes every event whatever the filter answers, and says so in `canDrop`.
#include <cstdint>
#include <expected>
#include <functional>

namespace platform {

// The event types keep the numbers the filter decides on.
enum class FocusStreamEventType : std::uint8_t {
  leftMouseDown = 1,
  rightMouseDown = 3,
  keyDown = 10,
  notification = 21,
  otherMouseDown = 25,
};

// The notification subtypes the filter knows: the focus moved to the subject's window (2), the
// subject took the key focus from the application in front (0xF102).
inline constexpr std::int64_t kFocusNotificationActivated = 2;
inline constexpr std::int64_t kFocusNotificationKeyFocusTaken = 0xF102;

struct FocusStreamEvent {
  FocusStreamEventType type = FocusStreamEventType::notification;
  // Notifications only: the subtype, the process that lost the focus (target), the one that took it
  // (subject), and the identifier that gives the focus back (`releaseKeyFocus`): on X11 the window that
  // held the focus before.
  std::int64_t subtype = 0;
  std::int64_t targetProcessID = 0;
  std::int64_t subjectProcessID = 0;
  std::int64_t focusTheftID = 0;
  friend bool operator==(const FocusStreamEvent&, const FocusStreamEvent&) = default;
};

enum class FocusFilterVerdict : std::uint8_t { pass, drop };
// Runs on the stream's own thread, one event at a time; it must not block for long.
using FocusEventFilter = std::function<FocusFilterVerdict(const FocusStreamEvent&)>;

enum class FocusFilterInstallFailure : std::uint8_t { creationFailed, sourceCreationFailed };
using FocusFilterToken = std::uint64_t;

class FocusEventStream {
 public:
  virtual ~FocusEventStream() = default;
  // Blocks until the stream listens (at most its call time-out): call it on a thread of its own.
  virtual std::expected<FocusFilterToken, FocusFilterInstallFailure> installFilter(FocusEventFilter filter) = 0;
  // False once the stream stopped delivering to it (the connection broke, the system turned it off).
  virtual bool filterEnabled(FocusFilterToken token) = 0;
  // After it returns the filter is not called again. An unknown token does nothing.
  virtual void removeFilter(FocusFilterToken token) = 0;
  virtual bool canDrop() const = 0;
};

}  // namespace platform
