#pragma once
// MacOSComputerPersonFocusKeeper: the person's keyboard while the agent's input needs the foreground.
// When a window of this application holds the keyboard (the person writes in the companion's panel, or
// in a window of ours), the agent's foreground input waits while they type: it begins only once no key
// of theirs came for `kTypingQuiet`, and after `kTypingHoldLimit` of typing it is not sent at all. The
// moment it takes gives the keyboard back when it ends: the window manager's active window as it was,
// then the keyboard to the very window that held it (our panel takes it without being the active
// window). A person's key is one of a keyboard device, or one a client faked outside the agent's own
// keyboard moments (a person driving the desktop through a tool fakes theirs too).
//
// While a moment lasts, the process's foreground input hold is out (platform/desktop/foreground_input_hold.hpp):
// no window of ours asks for the front or the keyboard until the action's input went and the keyboard is back.
//
// X11 cannot hold a key back: one the person presses inside the moment, between the target taking the
// keyboard and its return, still reaches the target. The moment is kept to the action itself (a batch of
// keys keeps its first key's moment to its last key).
//
// Calls block like the desktop's (at most its call time-out each); one moment at a time per thread (a
// batch's later keys' moments inside its first), any number of threads.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/foreground_input_hold.hpp"
#include "platform/desktop/input_focus.hpp"
#include "platform/desktop/keyboard_activity.hpp"
#include "platform/desktop/window_activation.hpp"

namespace wayfern {

class MacOSComputerPersonFocusKeeper {
 public:
  // A pause in the person's typing long enough to act in.
  static constexpr std::chrono::milliseconds kTypingQuiet{800};
  // How long the agent's input waits for such a pause before it gives up.
  static constexpr std::chrono::seconds kTypingHoldLimit{5};
  // Faked keys this soon after an own keyboard moment are still its own (their raw events trail them).
  static constexpr std::chrono::milliseconds kOwnKeysTrail{100};
  // Giving the keyboard back: looks at the active window and the focus this often, this many times.
  static constexpr std::chrono::milliseconds kGiveBackInterval{10};
  static constexpr int kGiveBackObservations = 40;

  enum class Refusal { personTyping, cancelled };

  struct Parts {
    platform::InputFocus& focus;
    // The agent's window activations, through which the active window is given back.
    platform::WindowActivation& activation;
    // Without it no typing is seen, and nothing waits for it.
    platform::KeyboardActivity* keyboard = nullptr;
    const foundation::Clock& clock;
    std::int32_t ownProcessID = 0;
  };

  // What one foreground action took from the person, given back when it ends (or at `end`).
  class Moment {
   public:
    Moment() = default;
    Moment(Moment&& other) noexcept { *this = std::move(other); }
    Moment& operator=(Moment&& other) noexcept;
    Moment(const Moment&) = delete;
    Moment& operator=(const Moment&) = delete;
    ~Moment() { end(); }

    // Whether the person's keyboard was in a window of ours when the moment began.
    bool tookFromThePerson() const { return taken_.person.has_value(); }
    void end();

   private:
    friend class MacOSComputerPersonFocusKeeper;
    struct Taken {
      // The window of ours that held the keyboard, and the active window then.
      std::optional<platform::InputFocusHolder> person;
      std::optional<std::uint32_t> activeWindow;
      bool keyboard = false;
      const MacOSComputerActionPause* pause = nullptr;
    };
    Moment(MacOSComputerPersonFocusKeeper& keeper, Taken taken, platform::ForegroundInputHold::Held held)
        : keeper_(&keeper), taken_(taken), held_(std::move(held)) {}

    MacOSComputerPersonFocusKeeper* keeper_ = nullptr;
    Taken taken_;
    // Released once the keyboard is given back.
    platform::ForegroundInputHold::Held held_;
  };

  // All of `parts` outlive the keeper and its moments.
  explicit MacOSComputerPersonFocusKeeper(Parts parts) : parts_(parts) {}

  // Begins a foreground action; `keyboard` for one that posts keys (its faked keys are not the
  // person's). Waits, pausing on `pause`, while the person types in a window of ours.
  std::expected<Moment, Refusal> begin(bool keyboard, const MacOSComputerActionPause& pause, const std::stop_token& cancellation);
  // Whether the keyboard is in a window of `processID`.
  bool keyboardIsWith(std::int32_t processID);

 private:
  // When the person last pressed a key; nothing when they have not.
  std::optional<foundation::Clock::TimePoint> lastPersonKey();
  void end(const Moment::Taken& taken);
  // Looks at most kGiveBackObservations times, kGiveBackInterval apart, until `done`.
  static bool waitFor(const std::function<bool()>& done, const MacOSComputerActionPause& pause);

  Parts parts_;
  std::mutex mutex_;
  // The spans of the keyboard moments ended lately, oldest first.
  std::deque<std::pair<foundation::Clock::TimePoint, foundation::Clock::TimePoint>> ownKeys_;
  // When each keyboard moment running began.
  std::deque<foundation::Clock::TimePoint> runningKeyboardMoments_;
};

}  // namespace wayfern
